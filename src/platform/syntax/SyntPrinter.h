// The editor printer: a header and footer line on every page in their own font.
#pragma once
#include <Qsci/qsciprinter.h>

#include <QFont>
#include <QString>

class TSyntPrinter : public QsciPrinter
{
public:
    TSyntPrinter();

    QString header;
    QString footer;
    QString title;
    QFont headerFont;
    QFont footerFont;

    void formatPage(QPainter &painter, bool drawing, QRect &area, int pageNumber) override;
};
