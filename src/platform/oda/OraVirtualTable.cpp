#include "platform/oda/OraVirtualTable.h"

namespace oda {

namespace {
const QString kUnsupported = QStringLiteral("Data type is not supported");

bool DescFor(TFieldType type, int size, ColumnDesc &d)
{
    switch (type) {
    case TFieldType::String: d.type = OraType::Varchar2; d.typeName = QStringLiteral("VARCHAR2"); break;
    case TFieldType::WideString: d.type = OraType::NVarchar2; d.typeName = QStringLiteral("NVARCHAR2"); break;
    case TFieldType::FixedChar: d.type = OraType::Char; d.typeName = QStringLiteral("CHAR"); break;
    case TFieldType::FixedWideChar: d.type = OraType::NChar; d.typeName = QStringLiteral("NCHAR"); break;
    case TFieldType::Integer: d.type = OraType::Number; d.typeName = QStringLiteral("NUMBER"); d.precision = 9; return true;
    case TFieldType::LargeInt: d.type = OraType::Number; d.typeName = QStringLiteral("NUMBER"); d.precision = 18; return true;
    case TFieldType::Float: d.type = OraType::BinaryDouble; d.typeName = QStringLiteral("BINARY_DOUBLE"); return true;
    case TFieldType::Number:
        d.type = OraType::Number;
        d.typeName = QStringLiteral("NUMBER");
        d.precision = 38;
        d.scale = size > 0 ? size : 2;
        return true;
    case TFieldType::DateTime: d.type = OraType::Date; d.typeName = QStringLiteral("DATE"); return true;
    case TFieldType::Timestamp: d.type = OraType::Timestamp; d.typeName = QStringLiteral("TIMESTAMP"); d.scale = 6; return true;
    case TFieldType::Memo: d.type = OraType::Long; d.typeName = QStringLiteral("LONG"); return true;
    case TFieldType::OraClob: d.type = OraType::Clob; d.typeName = QStringLiteral("CLOB"); return true;
    case TFieldType::OraBlob: d.type = OraType::Blob; d.typeName = QStringLiteral("BLOB"); return true;
    case TFieldType::Blob: d.type = OraType::LongRaw; d.typeName = QStringLiteral("LONG RAW"); return true;
    case TFieldType::VarBytes:
        d.type = OraType::Raw;
        d.typeName = QStringLiteral("RAW");
        d.dataSize = size > 0 ? size : 2000;
        return true;
    default:
        return false;
    }
    // Character kinds.
    d.charLength = size > 0 ? size : 255;
    d.dataSize = d.charLength;
    d.charSemantics = true;
    return true;
}
} // namespace

TVirtualTable::TVirtualTable(QObject *parent) : TOraDataSet(parent) {}

TVirtualTable::~TVirtualTable() = default;

TOraField *TVirtualTable::AddField(const QString &name, TFieldType type, int size, bool required)
{
    if (Active())
        throw EOraError(0, QStringLiteral("Cannot add a field to an open dataset"));
    if (name.trimmed().isEmpty())
        throw EOraError(0, QStringLiteral("A field needs a name"));
    for (const ColumnDesc &d : m_defs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            throw EOraError(0, QStringLiteral("Duplicate field name '%1'").arg(name));
    ColumnDesc d;
    d.name = name;
    d.nullable = !required;
    if (!DescFor(type, size, d) || FieldTypeFor(d) != type)
        throw EOraError(0, kUnsupported);
    m_defs.push_back(d);
    m_required.push_back(required ? 1 : 0);
    // Rows added before this field get NULL in it.
    for (auto &row : m_data)
        row.emplace_back();
    SetFields(m_defs, true);
    for (int i = 0; i < FieldCount(); ++i)
        Fields(i)->SetRequired(m_required[size_t(Fields(i)->Column())] != 0);
    return FindField(name);
}

void TVirtualTable::DeleteFields()
{
    if (Active())
        throw EOraError(0, QStringLiteral("Cannot delete the fields of an open dataset"));
    m_defs.clear();
    m_required.clear();
    m_data.clear();
    ClearFields();
}

QVariant TVirtualTable::Convert(int column, const QVariant &v) const
{
    if (v.isNull() || !v.isValid())
        return {};
    const TOraField *f = nullptr;
    for (int i = 0; i < FieldCount() && !f; ++i)
        if (Fields(i)->Column() == column)
            f = Fields(i);
    if (!f)
        return v;
    switch (f->DataType()) {
    case TFieldType::Integer: case TFieldType::LargeInt: {
        bool ok = false;
        const qlonglong n = v.typeId() == QMetaType::QString ? f->ParseText(v.toString()).toLongLong(&ok) : v.toLongLong(&ok);
        if (!ok)
            throw EOraError(0, QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v.toString(), f->FieldName()));
        return qlonglong(n);
    }
    case TFieldType::Float: case TFieldType::Number: {
        if (v.typeId() == QMetaType::QString)
            return f->ParseText(v.toString());
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw EOraError(0, QStringLiteral("'%1' is not a valid number for field '%2'").arg(v.toString(), f->FieldName()));
        return d;
    }
    case TFieldType::DateTime: case TFieldType::Timestamp:
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        return f->ParseText(v.toString());
    case TFieldType::OraBlob: case TFieldType::Blob: case TFieldType::VarBytes:
        return v.toByteArray();
    default:
        return v.toString();
    }
}

void TVirtualTable::AppendRecord(const QVariantList &values)
{
    if (values.size() > int(m_defs.size()))
        throw EOraError(0, QStringLiteral("%1 values for %2 fields").arg(QString::number(values.size()), QString::number(m_defs.size())));
    if (!Active()) {
        if (FieldCount() != int(m_defs.size()))
            SetFields(m_defs, true);
        std::vector<QVariant> row(m_defs.size());
        for (int c = 0; c < values.size(); ++c)
            row[size_t(c)] = Convert(c, values[c]);
        m_data.push_back(std::move(row));
        return;
    }
    // Converted first, so that a bad value leaves no half record behind.
    std::vector<QVariant> row(m_defs.size());
    for (int c = 0; c < values.size(); ++c)
        row[size_t(c)] = Convert(c, values[c]);
    Append();
    try {
        for (size_t c = 0; c < row.size(); ++c)
            if (!row[c].isNull())
                SetBufferValue(int(c), row[c]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void TVirtualTable::Clear()
{
    if (!Active()) {
        m_data.clear();
        return;
    }
    Close();
    m_data.clear();
    Open();
}

int TVirtualTable::RowCount() const
{
    return Active() ? StoredRowCount() : int(m_data.size());
}

void TVirtualTable::SortByFields(const QString &fields, bool caseInsensitive)
{
    std::vector<std::pair<int, bool>> keys;
    for (const QString &part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList words = part.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool desc = false;
        if (words.size() > 1) {
            const QString dir = words.takeLast().toUpper();
            if (dir == QLatin1String("DESC"))
                desc = true;
            else if (dir != QLatin1String("ASC"))
                throw EOraError(0, QStringLiteral("Invalid sort order '%1'").arg(part.trimmed()));
        }
        keys.emplace_back(FieldByName(words.join(QLatin1Char(' ')))->Column(), desc);
    }
    if (!Active()) {
        Open();
        SortRows(keys, caseInsensitive);
        Close();
        return;
    }
    SortRows(keys, caseInsensitive);
}

void TVirtualTable::InternalOpen()
{
    if (m_defs.empty())
        throw EOraError(0, QStringLiteral("The table has no fields"));
    if (FieldCount() != int(m_defs.size()))
        SetFields(m_defs, true);
    m_loaded = false;
}

bool TVirtualTable::InternalFetch(int maxRows)
{
    Q_UNUSED(maxRows);
    if (m_loaded)
        return false;
    m_loaded = true;
    if (!m_data.empty()) {
        auto block = std::make_unique<RowBlock>();
        block->columnCount = ColumnCount();
        block->values.reserve(m_data.size() * size_t(ColumnCount()));
        for (auto &row : m_data)
            for (auto &v : row)
                block->values.push_back(std::move(v));
        m_data.clear();
        AddBlock(std::move(block));
    }
    return false; // everything is there in one go
}

void TVirtualTable::InternalClose()
{
    // The rows live on while closed: take them back from the storage (storage order is the table's order).
    m_data.clear();
    const int n = StoredRowCount();
    m_data.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m_data.push_back(StoredRowValues(i));
    m_loaded = false;
}

void TVirtualTable::InternalPost(bool inserting)
{
    Q_UNUSED(inserting);
    // The edit buffer becomes the stored row in the base; only the values' kinds are checked here.
    for (int c = 0; c < ColumnCount(); ++c)
        if (ColumnModified(c))
            SetBufferValueFromServer(c, Convert(c, CurrentValue(c)));
}

void TVirtualTable::InternalDelete() {}

} // namespace oda
