// Column filters of the grid: the filter row's text per column (an optional comparison operator,
// "*" and "%" as wildcards) and value lists chosen from a column's drop-down. Conditions are
// evaluated on the client against each row's value and display text.
#pragma once
#include "platform/grid/GridDataSource.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace vgrid {

enum class FilterOp { None, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like, NotLike, Contains, IsNull, IsNotNull };

// One parsed filter-row condition.
struct FilterCondition
{
    FilterOp op = FilterOp::None;
    QString operand;            // as typed, without the operator
    std::optional<double> number;
    std::optional<QDateTime> time;
    QRegularExpression pattern; // Like / NotLike / Contains

    // Parses the filter-row text of a column of the given field; an empty text gives op None.
    static FilterCondition parse(const QString &text, const GridField &field, bool caseSensitive);
    bool matches(const QVariant &value, const QString &display) const;
    QString describe(const QString &column) const;
};

// The filter of one column: the filter-row text and/or a list of accepted display texts.
struct ColumnFilter
{
    QString rowText;
    std::optional<QSet<QString>> values; // display texts; the empty string stands for NULL
    bool isActive() const { return !rowText.trimmed().isEmpty() || values.has_value(); }
    bool operator==(const ColumnFilter &o) const { return rowText == o.rowText && values == o.values; }
};

// Every column's filter, keyed by field index.
struct GridFilterState
{
    std::map<int, ColumnFilter> columns;
    bool isActive() const;
    bool operator==(const GridFilterState &o) const { return columns == o.columns; }
};

// Text shown in the filter box for a filter state, e.g. (NAME like '%ab%') and (ID > 5).
QString DescribeFilter(const GridFilterState &state, const GridDataSource &src, bool caseSensitive);

// One column's filter in the form a data set takes it: the parsed filter-row condition (op None
// when there is none) and/or the accepted display texts (the empty string stands for NULL).
// Every criterion must hold for a row to pass.
struct FilterCriterion
{
    int field = -1;
    QString fieldName;
    FilterCondition condition;
    std::optional<QSet<QString>> values;
};
std::vector<FilterCriterion> FilterCriteria(const GridFilterState &state, const GridDataSource &src, bool caseSensitive);

// The saved form of a filter names the fields, so that it comes back onto the same columns after a
// reopen however they are numbered; fields that are gone are left out on restore.
QByteArray SaveFilterState(const GridFilterState &state, const GridDataSource &src);
// Nullopt when the text is not a saved filter.
std::optional<GridFilterState> RestoreFilterState(const QByteArray &saved, const GridDataSource &src);

} // namespace vgrid
