// The splash window shown while the program creates its windows.
#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;

class TfrmAnySplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAnySplash(QWidget *parent = nullptr);
    QLabel *lblVersion = nullptr;
    QLabel *lblBits = nullptr;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QPixmap FLogo;
};

class TfrmSplash : public TfrmAnySplash
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
};
