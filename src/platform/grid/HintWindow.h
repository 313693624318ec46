// A hover hint: a bold caption over a text, both plain text, shown at a screen point without a
// call-out and at most as wide as its owner asks.
#pragma once
#include <QFrame>

class QLabel;

namespace vgrid {

class HintWindow : public QFrame
{
    Q_OBJECT
public:
    // ACaptionPx and ATextPx are the font heights in pixels.
    explicit HintWindow(QWidget *AOwner, int ACaptionPx = 13, int ATextPx = 12);

    // Shows the hint with its top-left corner at the screen point; an empty caption or text
    // takes no room.
    void ShowHint(const QString &ACaption, const QString &AText, const QPoint &AGlobalPos, int AMaxWidth);
    void HideHint();
    // Empties caption and text.
    void Clear();
    QString Caption() const;
    QString Text() const;

private:
    QLabel *FCaption;
    QLabel *FText;
};

} // namespace vgrid
