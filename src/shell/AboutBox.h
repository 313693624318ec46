// The about box: product, version and the maker's addresses.
#pragma once
#include <QDialog>

class QLabel;

class TdlgAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgAboutBox(QWidget *parent = nullptr);
    // Fills the product and version labels and shows the box modally.
    void ShowAboutBox(const QString &AProduct, const QString &AVersion);
    QLabel *lblProduct = nullptr;
    QLabel *lblVersion = nullptr;
};

extern TdlgAboutBox *dlgAboutBox;
void EnsureAboutBox();
