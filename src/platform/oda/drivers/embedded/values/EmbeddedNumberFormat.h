// Number format models of TO_CHAR and TO_NUMBER, worked on the exact decimal value so that every
// one of NUMBER's 38 digits counts and rounding is Oracle's (half away from zero on decimals).
#pragma once
#include "platform/oda/drivers/embedded/values/EmbeddedDecimal.h"

#include <QString>

namespace oda::embedded::numfmt {

// The characters the model's G, D, L, C and U stand for.
struct Nls
{
    QChar decimal = QLatin1Char('.');
    QChar group = QLatin1Char(',');
    QString currency = QStringLiteral("$");
    QString isoCurrency = QStringLiteral("USD");
    QString dualCurrency = QStringLiteral("$");
};

// TO_CHAR(d, model); false when the model is no valid number format model (ORA-01481). A value
// that does not fit the model gives '#' over the model's width.
bool Format(const dec::Decimal &d, const QString &model, const Nls &nls, QString &out);

// TO_NUMBER(text, model): 0, or the ORA code (1481 bad model, 1722 text does not match it).
int Parse(const QString &text, const QString &model, const Nls &nls, dec::Decimal &out);

// The ISO currency symbol of an NLS_ISO_CURRENCY territory.
QString IsoCurrencyOf(const QString &territory);

} // namespace oda::embedded::numfmt
