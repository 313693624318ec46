#include "connect/ConnectFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>

// ---- combo box ----------------------------------------------------------------------------------

void TComboField::Attach(QComboBox *ABox)
{
    const QSignalBlocker block(ABox);
    ABox->clear();
    ABox->addItems(FItems);
    ABox->setCurrentIndex(FIndex);
    if (FEditable)
        ABox->setEditText(FText);
    FBox = ABox;
    // From now on the box's signals call the same handlers; the dialog wires each handler once.
    QObject::connect(ABox, &QComboBox::editTextChanged, ABox, [this] {
        if (OnEditTextChanged)
            OnEditTextChanged();
    });
    QObject::connect(ABox, &QComboBox::currentIndexChanged, ABox, [this] {
        if (OnCurrentIndexChanged)
            OnCurrentIndexChanged();
    });
}

int TComboField::count() const
{
    return FBox ? FBox->count() : int(FItems.size());
}

QString TComboField::itemText(int AIndex) const
{
    if (FBox)
        return FBox->itemText(AIndex);
    return AIndex >= 0 && AIndex < FItems.size() ? FItems[AIndex] : QString();
}

int TComboField::findText(const QString &AText) const
{
    return FBox ? FBox->findText(AText) : int(FItems.indexOf(AText));
}

int TComboField::currentIndex() const
{
    return FBox ? FBox->currentIndex() : FIndex;
}

QString TComboField::currentText() const
{
    if (FBox)
        return FBox->currentText();
    return FEditable ? FText : itemText(FIndex);
}

void TComboField::clear()
{
    if (FBox) {
        FBox->clear();
        return;
    }
    FItems.clear();
    // Emptying the list moves a valid index away, and an editable box's text with it.
    if (FIndex >= 0)
        SetIndex(-1);
}

void TComboField::addItems(const QStringList &ATexts)
{
    if (FBox) {
        FBox->addItems(ATexts);
        return;
    }
    if (ATexts.isEmpty())
        return;
    const bool wasEmpty = FItems.isEmpty();
    FItems += ATexts;
    // The first items of an empty box become current.
    if (wasEmpty && FIndex < 0)
        SetIndex(0);
}

void TComboField::setCurrentIndex(int AIndex)
{
    if (FBox) {
        FBox->setCurrentIndex(AIndex);
        return;
    }
    SetIndex(AIndex >= 0 && AIndex < FItems.size() ? AIndex : -1);
}

void TComboField::setEditText(const QString &AText)
{
    if (FBox) {
        FBox->setEditText(AText);
        return;
    }
    if (FEditable)
        SetText(AText);
}

bool TComboField::blockSignals(bool ABlock)
{
    if (FBox)
        return FBox->blockSignals(ABlock);
    const bool was = FBlocked;
    FBlocked = ABlock;
    return was;
}

void TComboField::SetIndex(int AIndex)
{
    const bool changed = AIndex != FIndex;
    FIndex = AIndex;
    // An editable box shows the current item's text even when the index stays.
    if (FEditable)
        SetText(itemText(AIndex));
    if (changed && !FBlocked && OnCurrentIndexChanged)
        OnCurrentIndexChanged();
}

void TComboField::SetText(const QString &AText)
{
    if (AText == FText)
        return;
    FText = AText;
    if (!FBlocked && OnEditTextChanged)
        OnEditTextChanged();
}

// ---- line edit ----------------------------------------------------------------------------------

void TLineField::Attach(QLineEdit *AEdit)
{
    const QSignalBlocker block(AEdit);
    AEdit->setText(FText);
    FEdit = AEdit;
    QObject::connect(AEdit, &QLineEdit::textChanged, AEdit, [this] {
        if (OnTextChanged)
            OnTextChanged();
    });
}

QString TLineField::text() const
{
    return FEdit ? FEdit->text() : FText;
}

void TLineField::setText(const QString &AText)
{
    if (FEdit) {
        FEdit->setText(AText);
        return;
    }
    if (AText == FText)
        return;
    FText = AText;
    if (OnTextChanged)
        OnTextChanged();
}

// ---- check box ----------------------------------------------------------------------------------

void TCheckField::Attach(QCheckBox *ABox)
{
    const QSignalBlocker block(ABox);
    ABox->setChecked(FChecked);
    FBox = ABox;
}

bool TCheckField::isChecked() const
{
    return FBox ? FBox->isChecked() : FChecked;
}

void TCheckField::setChecked(bool AChecked)
{
    if (FBox)
        FBox->setChecked(AChecked);
    else
        FChecked = AChecked;
}

// ---- tab bar ------------------------------------------------------------------------------------

void TTabField::Attach(QTabBar *ABar)
{
    const QSignalBlocker block(ABar);
    ABar->setCurrentIndex(FIndex);
    FBar = ABar;
    QObject::connect(ABar, &QTabBar::currentChanged, ABar, [this] {
        if (OnCurrentChanged)
            OnCurrentChanged();
    });
}

int TTabField::count() const
{
    return FBar ? FBar->count() : FCount;
}

int TTabField::currentIndex() const
{
    return FBar ? FBar->currentIndex() : FIndex;
}

void TTabField::setCurrentIndex(int AIndex)
{
    if (FBar) {
        FBar->setCurrentIndex(AIndex);
        return;
    }
    // Like the bar: an index outside the tabs or the current one changes nothing.
    if (AIndex < 0 || AIndex >= FCount || AIndex == FIndex)
        return;
    FIndex = AIndex;
    if (OnCurrentChanged)
        OnCurrentChanged();
}
