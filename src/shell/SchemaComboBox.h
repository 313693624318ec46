// The main window's schema box.
#pragma once
#include <QComboBox>
#include <functional>

// The schema box: fills its list when it is opened.
class TSchemaComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnInitPopup;
    void showPopup() override;
};

