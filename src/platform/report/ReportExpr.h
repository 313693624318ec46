// Texts of report objects: the bracketed expressions they hold, and display formats of values.
//
// Inside [ ] (angle brackets around a name are allowed and ignored, case does not matter):
//   FIELD, "FIELD", DataSet."FIELD", DataSet.FIELD        a field of the current row
//   SUM(f) SUM(f, Band) COUNT(f) COUNT(Band) MIN(f) MAX(f) AVG(f)  with f a field as above, or [f]
//   PAGE#, TOTALPAGES, TOTALPAGES#, DATE, TIME, LINE#
// Aggregates run over the rows of the named master data band (the page definition's first one
// when none is named); in a page header or footer they cover the rows of the current page.
// A text with an unmatched bracket prints as it stands; an unknown name is an error.
#pragma once
#include "platform/report/ReportModel.h"

#include <QDateTime>

namespace vreport {

struct ExprPart
{
    enum Kind { Literal, Field, Aggregate, Page, TotalPages, Date, Time, Line };
    Kind kind = Literal;
    QString literal;        // Literal
    QString dataSet, field; // Field, Aggregate (field may be empty for COUNT)
    vreport::Aggregate agg = vreport::Aggregate::Sum;
    QString band; // Aggregate: the band named, may be empty
};

// Splits a text into literal parts and expressions; throws ReportError for an unknown name.
std::vector<ExprPart> ParseText(const QString &text);

// Formats a value as a report prints it; NULL prints as nothing.
QString FormatValue(const QVariant &value, const DisplayFormat &format);
// "#,##0.00"-style masks: digits 0 (always) and # (when needed), ',' groups, '.' decimals,
// a trailing '%' multiplies by 100, other characters print as they stand; ';' sections are
// positive;negative;zero.
QString FormatNumber(double value, const QString &mask);
// A date format in either form (see DisplayFormat) as a Qt format.
QString QtDateFormat(const QString &format);

} // namespace vreport
