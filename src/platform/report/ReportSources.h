// Ready-made report data sources: over a grid's data source (the grids' data sets and the result
// frame's rows, through vgrid::GridDataSource) and over any QAbstractItemModel.
#pragma once
#include "platform/report/ReportModel.h"

#include <QPointer>

class QAbstractItemModel;
namespace vgrid {
class GridDataSource;
}

namespace vreport {

// Fields and rows of a grid data source. open() fetches every row (the source is not closed, and
// its current row is left as it was); a fetch the user breaks off fails with ReportError. Kinds: integer ->
// Integer, float and NUMBER -> Float, DATE and TIMESTAMP -> DateTime, LOBs -> Memo/Blob, the rest Text.
// Numbers align right.
class GridReportSource : public ReportDataSource
{
public:
    explicit GridReportSource(vgrid::GridDataSource *source);
    int fieldCount() const override;
    ReportField field(int index) const override;
    void open() override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;

private:
    QPointer<vgrid::GridDataSource> m_src;
};

// Columns of a model (header texts as names and labels) and its rows, values of Qt::EditRole;
// kinds follow the first non-null value of each column.
class ModelReportSource : public ReportDataSource
{
public:
    explicit ModelReportSource(const QAbstractItemModel *model);
    int fieldCount() const override;
    ReportField field(int index) const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;

private:
    QPointer<const QAbstractItemModel> m_model;
};

// Fields and rows held in memory (tests, benchmarks, small lists).
class MemoryReportSource : public ReportDataSource
{
public:
    MemoryReportSource() = default;
    MemoryReportSource(std::vector<ReportField> fields, std::vector<std::vector<QVariant>> rows)
        : fields(std::move(fields)), rows(std::move(rows))
    {}
    int fieldCount() const override { return int(fields.size()); }
    ReportField field(int index) const override { return fields.at(size_t(index)); }
    int rowCount() const override { return int(rows.size()); }
    QVariant value(int row, int field) const override { return rows.at(size_t(row)).at(size_t(field)); }

    std::vector<ReportField> fields;
    std::vector<std::vector<QVariant>> rows;
};

} // namespace vreport
