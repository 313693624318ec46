// Standard icons of the style made when first drawn: the style decodes every size of an icon at
// once, and most buttons of a start are not drawn before the user opens their window.
#pragma once
#include <QIcon>
#include <QStyle>

// The icon style->standardIcon(pixmap) gives, asked of the style when the icon is first drawn,
// measured or changed; a style that is gone by then is replaced by the application's. It counts
// as not null until it is made.
QIcon DeferredStandardIcon(QStyle *style, QStyle::StandardPixmap pixmap);
