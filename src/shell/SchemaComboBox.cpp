#include "shell/SchemaComboBox.h"

#include "shell/base/ExceptionFunnel.h"

void TSchemaComboBox::showPopup()
{
    if (OnInitPopup)
        Guarded([this] { OnInitPopup(); });
    QComboBox::showPopup();
}

