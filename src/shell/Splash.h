// The splash window shown while the program creates its windows.
#pragma once
#include <QImage>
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
    QImage FPicture;
};

class TfrmSplash : public TfrmAnySplash
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
};
