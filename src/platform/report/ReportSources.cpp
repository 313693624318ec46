/*
 * Adapts two kinds of live data, a grid data source and a Qt item model, to the field and row
 * interface that reports read. Each adapter watches its source through a QPointer, so a source
 * that has been destroyed counts as having no fields and no rows. Field kinds come from the
 * declared column type for grids and from the stored values for models, and the kind in turn
 * decides the alignment. For a grid, open() has to succeed before the row count stands for the
 * whole data set.
 */
#include "platform/report/ReportSources.h"

#include "platform/grid/GridDataSource.h"

#include <QAbstractItemModel>

namespace vreport {

namespace {

FieldKind kindOf(const vgrid::GridField &g)
{
    using K = vgrid::FieldKind;
    switch (g.kind) {
    case K::Integer: return FieldKind::Integer;
    case K::Float:
    case K::Number: return FieldKind::Float;
    case K::Boolean: return FieldKind::Boolean;
    case K::DateTime:
    case K::Timestamp: return FieldKind::DateTime;
    case K::Memo:
    case K::WideMemo:
    case K::Xml: return FieldKind::Memo;
    // Character LOBs can arrive under the Blob kind too, so the subtype decides: OraClob is text
    // and becomes Memo, other subtypes stay Blob.
    case K::Blob: return g.blobType == vgrid::BlobSubtype::OraClob ? FieldKind::Memo : FieldKind::Blob;
    case K::VarBytes:
    case K::Object: return FieldKind::Other;
    default: return FieldKind::Text;
    }
}

FieldKind kindOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort: return FieldKind::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt: return FieldKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldKind::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float: return FieldKind::Float;
    case QMetaType::Bool: return FieldKind::Boolean;
    case QMetaType::QDate: return FieldKind::Date;
    case QMetaType::QTime: return FieldKind::Time;
    case QMetaType::QDateTime: return FieldKind::DateTime;
    case QMetaType::QByteArray: return FieldKind::Blob;
    default: return FieldKind::Text;
    }
}

} // namespace

GridReportSource::GridReportSource(vgrid::GridDataSource *source) : m_src(source) {}

int GridReportSource::fieldCount() const
{
    return m_src ? m_src->fieldCount() : 0;
}

ReportField GridReportSource::field(int index) const
{
    const vgrid::GridField &g = m_src->field(index);
    ReportField f;
    f.name = g.name;
    f.label = g.label();
    f.kind = kindOf(g);
    f.alignment = IsNumericKind(f.kind) ? Qt::AlignRight : Qt::AlignLeft;
    f.displayFormat = g.displayFormat;
    // An explicit display width is taken as it is, even above 40. Otherwise the field size is held
    // to 4..40: size 1 gives 4, size 200 gives 40.
    f.displayWidth = g.displayWidth > 0 ? g.displayWidth : std::clamp(g.size, 4, 40);
    f.visible = g.visible;
    return f;
}

void GridReportSource::open()
{
    if (!m_src)
        throw ReportError(QStringLiteral("The data set of the report is gone"));
    // A report of the rows fetched before the user broke the fetch off would pass for the whole.
    if (!m_src->fetchAll())
        throw ReportError(QStringLiteral("Fetching the rows for the report was broken off"));
}

int GridReportSource::rowCount() const
{
    return m_src ? m_src->rowCount() : 0;
}

QVariant GridReportSource::value(int row, int field) const
{
    return m_src->value(row, field);
}

ModelReportSource::ModelReportSource(const QAbstractItemModel *model) : m_model(model) {}

int ModelReportSource::fieldCount() const
{
    return m_model ? m_model->columnCount() : 0;
}

ReportField ModelReportSource::field(int index) const
{
    ReportField f;
    f.name = m_model->headerData(index, Qt::Horizontal, Qt::DisplayRole).toString();
    // Header sections without text still need a name; index 0 becomes COLUMN1.
    if (f.name.isEmpty())
        f.name = QStringLiteral("COLUMN%1").arg(index + 1);
    const int rows = m_model->rowCount();
    // Stops at the first non-null value, so later values of another type don't change the kind. A
    // column with only nulls is read to its end and keeps the default kind of ReportField.
    for (int r = 0; r < rows; ++r) {
        const QVariant v = m_model->index(r, index).data(Qt::EditRole);
        if (!v.isNull()) {
            f.kind = kindOf(v);
            break;
        }
    }
    f.alignment = IsNumericKind(f.kind) ? Qt::AlignRight : Qt::AlignLeft;
    return f;
}

int ModelReportSource::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

QVariant ModelReportSource::value(int row, int field) const
{
    return m_model->index(row, field).data(Qt::EditRole);
}

} // namespace vreport
