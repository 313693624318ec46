#include "platform/oda/OraFields.h"

#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraTimeStamp.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>
#include <cmath>

namespace oda {

TFieldType FieldTypeFor(const ColumnDesc &d)
{
    switch (d.type) {
    case OraType::Varchar2: return TFieldType::String;
    case OraType::NVarchar2: return TFieldType::WideString;
    case OraType::Char: return TFieldType::FixedChar;
    case OraType::NChar: return TFieldType::FixedWideChar;
    case OraType::Number:
        if (d.scale == 0 && d.precision > 0 && d.precision <= 9)
            return TFieldType::Integer;
        if (d.scale == 0 && d.precision > 9 && d.precision <= 18)
            return TFieldType::LargeInt;
        if ((d.precision == 0 && (d.scale == -127 || d.scale == 0)) || d.precision > 15)
            return d.precision == 0 ? TFieldType::Float : TFieldType::Number;
        return d.scale > 0 ? TFieldType::Number : TFieldType::Float;
    case OraType::BinaryFloat:
    case OraType::BinaryDouble: return TFieldType::Float;
    case OraType::Date: return TFieldType::DateTime;
    case OraType::Timestamp:
    case OraType::TimestampTZ:
    case OraType::TimestampLTZ: return TFieldType::Timestamp;
    case OraType::IntervalYM:
    case OraType::IntervalDS: return TFieldType::Interval;
    case OraType::Raw: return TFieldType::VarBytes;
    case OraType::LongRaw: return TFieldType::Blob;
    case OraType::Long: return TFieldType::Memo;
    case OraType::Clob:
    case OraType::NClob: return TFieldType::OraClob;
    case OraType::Blob:
    case OraType::BFile: return TFieldType::OraBlob;
    case OraType::RowId:
    case OraType::URowId: return TFieldType::RowId;
    case OraType::XmlType: return TFieldType::Xml;
    case OraType::Object: return TFieldType::Object;
    case OraType::Cursor: return TFieldType::Cursor;
    case OraType::Unknown: break;
    }
    return TFieldType::Unknown;
}

QString FormatNumber(double value, const QString &mask)
{
    if (mask.isEmpty())
        return QString::number(value, 'g', 15);
    const int dot = mask.indexOf(QLatin1Char('.'));
    int minDec = 0, maxDec = 0;
    if (dot >= 0) {
        for (int i = dot + 1; i < mask.size(); ++i) {
            if (mask[i] == QLatin1Char('0'))
                ++minDec, ++maxDec;
            else if (mask[i] == QLatin1Char('#'))
                ++maxDec;
        }
    }
    const bool thousands = mask.left(dot < 0 ? mask.size() : dot).contains(QLatin1Char(','));
    QString s = QString::number(std::fabs(value), 'f', maxDec);
    if (maxDec > minDec && s.contains(QLatin1Char('.'))) {
        int keep = s.size();
        const int point = s.indexOf(QLatin1Char('.'));
        while (keep > point + 1 + minDec && s[keep - 1] == QLatin1Char('0'))
            --keep;
        if (keep == point + 1)
            keep = point;
        s.truncate(keep);
    }
    if (thousands) {
        int point = s.indexOf(QLatin1Char('.'));
        if (point < 0)
            point = s.size();
        for (int i = point - 3; i > 0; i -= 3)
            s.insert(i, QLatin1Char(','));
    }
    if (value < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        s.prepend(QLatin1Char('-'));
    return s;
}

TOraField::TOraField(TOraDataSet *dataSet, int column, const ColumnDesc &desc)
    : m_dataSet(dataSet), m_column(column), m_desc(desc), m_type(FieldTypeFor(desc))
{
    m_readOnly = m_type == TFieldType::RowId;
}

int TOraField::Size() const
{
    switch (m_type) {
    case TFieldType::String: case TFieldType::WideString: case TFieldType::FixedChar: case TFieldType::FixedWideChar:
        return m_desc.charLength > 0 ? m_desc.charLength : m_desc.dataSize;
    case TFieldType::VarBytes:
        return m_desc.dataSize;
    case TFieldType::RowId:
        return m_desc.dataSize > 0 ? m_desc.dataSize : 18;
    default:
        return 0;
    }
}

int TOraField::Index() const
{
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (m_dataSet->Fields(i) == this)
            return i;
    return -1;
}

void TOraField::SetIndex(int index)
{
    m_dataSet->MoveField(this, index);
}

int TOraField::DisplayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_type) {
    case TFieldType::Integer: return 11;
    case TFieldType::LargeInt: return 20;
    case TFieldType::Float: case TFieldType::Number:
        return m_desc.precision > 0 ? m_desc.precision + 2 : 15;
    case TFieldType::DateTime: return 19;
    case TFieldType::Timestamp: return 26;
    case TFieldType::Interval: return 20;
    case TFieldType::RowId: return 18;
    default: {
        const int s = Size();
        return s > 0 ? s : 10;
    }
    }
}

QString TOraField::Origin() const
{
    if (m_desc.originColumn.isEmpty() || m_desc.originTable.isEmpty())
        return {};
    QString s = m_desc.originTable + QLatin1Char('.') + m_desc.originColumn;
    if (!m_desc.originOwner.isEmpty())
        s.prepend(m_desc.originOwner + QLatin1Char('.'));
    return s;
}

void TOraField::SetOrigin(const QString &owner, const QString &table, const QString &column)
{
    m_desc.originOwner = owner;
    m_desc.originTable = table;
    m_desc.originColumn = column;
}

bool TOraField::IsStringField() const
{
    return m_type == TFieldType::String || m_type == TFieldType::WideString || m_type == TFieldType::FixedChar
        || m_type == TFieldType::FixedWideChar || m_type == TFieldType::RowId;
}

bool TOraField::IsNumericField() const
{
    return m_type == TFieldType::Integer || m_type == TFieldType::LargeInt || m_type == TFieldType::Float
        || m_type == TFieldType::Number;
}

bool TOraField::IsDateTimeField() const
{
    return m_type == TFieldType::DateTime || m_type == TFieldType::Timestamp;
}

bool TOraField::IsBlobClass() const
{
    return m_type == TFieldType::Memo || m_type == TFieldType::WideMemo || m_type == TFieldType::OraBlob
        || m_type == TFieldType::OraClob || m_type == TFieldType::Blob;
}

bool TOraField::IsLob() const
{
    return m_type == TFieldType::OraBlob || m_type == TFieldType::OraClob;
}

QVariant TOraField::ReadLob(const QVariant &v, bool text)
{
    if (v.metaType() != QMetaType::fromType<LobLocatorPtr>())
        return v;
    const LobLocatorPtr lob = v.value<LobLocatorPtr>();
    if (!lob)
        return {};
    return text ? QVariant(lob->readText()) : QVariant(lob->readBytes());
}

QVariant TOraField::Value() const
{
    const bool text = m_type == TFieldType::OraClob || m_type == TFieldType::Memo || m_type == TFieldType::WideMemo
        || m_type == TFieldType::Xml;
    return ReadLob(m_dataSet->CurrentValue(m_column), text);
}

bool TOraField::IsNull() const
{
    const QVariant v = m_dataSet->CurrentValue(m_column);
    return v.isNull() || !v.isValid();
}

QString TOraField::AsString() const
{
    return FormatValue(Value(), false);
}

qint64 TOraField::AsInteger() const
{
    return Value().toLongLong();
}

double TOraField::AsFloat() const
{
    return Value().toDouble();
}

QDateTime TOraField::AsDateTime() const
{
    return Value().toDateTime();
}

int FractionPrecision(const TOraField &field)
{
    if (field.DataType() != TFieldType::Timestamp)
        return 0;
    // The describe carries a TIMESTAMP's fractional precision as its scale.
    const int scale = field.Scale();
    return scale >= 0 && scale <= 9 ? scale : 6;
}

QByteArray TOraField::AsBytes() const
{
    const QVariant v = Value();
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

QString TOraField::FormatValue(const QVariant &raw, bool display) const
{
    const QVariant v = ReadLob(raw, m_type != TFieldType::OraBlob && m_type != TFieldType::Blob);
    if (v.isNull() || !v.isValid())
        return {};
    const QString &fmt = display ? m_displayFormat : (m_editFormat.isEmpty() ? QString() : m_editFormat);
    if (IsTimeStamp(v)) {
        // Shown to the column's declared precision; the edit text keeps every digit the value has,
        // so that an edit of another part loses none.
        const TOraTimeStamp t = TimeStampOf(v);
        const int declared = FractionPrecision(*this);
        const int digits = display ? declared : std::max(declared, t.FractionDigits());
        return t.Format(fmt.isEmpty() ? QStringLiteral("dd.MM.yyyy hh:mm:ss") : fmt, digits);
    }
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!fmt.isEmpty())
            return dt.toString(fmt);
        if (m_type == TFieldType::Timestamp)
            return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
        return dt.time() == QTime(0, 0) && m_type == TFieldType::DateTime && display
            ? dt.toString(QStringLiteral("dd.MM.yyyy"))
            : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::Double:
        return FormatNumber(v.toDouble(), fmt);
    case QMetaType::LongLong: case QMetaType::Int:
        return fmt.isEmpty() ? QString::number(v.toLongLong()) : FormatNumber(double(v.toLongLong()), fmt);
    case QMetaType::QByteArray:
        if (m_type == TFieldType::VarBytes)
            return QString::fromLatin1(v.toByteArray().toHex().toUpper());
        return QString::fromUtf8(v.toByteArray());
    default: {
        QString s = v.toString();
        if ((m_type == TFieldType::FixedChar || m_type == TFieldType::FixedWideChar) && m_dataSet->TrimFixedChar()) {
            int n = s.size();
            while (n > 0 && s[n - 1] == QLatin1Char(' '))
                --n;
            s.truncate(n);
        }
        return s;
    }
    }
}

QString TOraField::DisplayText() const
{
    return DisplayTextFor(m_dataSet->CurrentValue(m_column));
}

QString TOraField::DisplayTextFor(const QVariant &value) const
{
    if (m_onGetText)
        return m_onGetText(*this, value);
    if (IsBlobClass() || m_type == TFieldType::Xml || m_type == TFieldType::Object)
        return QStringLiteral("(%1)").arg(m_desc.typeName.isEmpty() ? QStringLiteral("LOB") : m_desc.typeName);
    return FormatValue(value, true);
}

QString TOraField::Text() const
{
    return FormatValue(m_dataSet->CurrentValue(m_column), false);
}

QVariant TOraField::ParseText(const QString &s) const
{
    if (s.isEmpty())
        return {};
    bool ok = true;
    switch (m_type) {
    case TFieldType::Integer: case TFieldType::LargeInt: {
        const qlonglong v = s.trimmed().toLongLong(&ok);
        if (ok)
            return v;
        break;
    }
    case TFieldType::Float: case TFieldType::Number: {
        const double v = QLocale::c().toDouble(s.trimmed(), &ok);
        if (ok)
            return v;
        const double lv = QLocale().toDouble(s.trimmed(), &ok);
        if (ok)
            return lv;
        break;
    }
    case TFieldType::Timestamp: {
        TOraTimeStamp t;
        if (TOraTimeStamp::Parse(s, t)) {
            // A zone is the value's own only for WITH TIME ZONE; the others are wall times.
            if (m_desc.type != OraType::TimestampTZ)
                t = t.WithoutZone();
            return QVariant::fromValue(t);
        }
        ok = false;
        break;
    }
    case TFieldType::DateTime: {
        for (const char *f : {"dd.MM.yyyy hh:mm:ss.zzz", "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy",
                              "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(s.trimmed(), QLatin1String(f));
            if (dt.isValid())
                return dt;
        }
        ok = false;
        break;
    }
    case TFieldType::VarBytes: case TFieldType::OraBlob: case TFieldType::Blob: {
        if (m_type == TFieldType::VarBytes) {
            const QByteArray hex = s.trimmed().toLatin1();
            const QByteArray b = QByteArray::fromHex(hex);
            if (b.toHex().toUpper() == hex.toUpper())
                return b;
            ok = false;
            break;
        }
        return s.toUtf8();
    }
    default:
        return s;
    }
    throw EOraError(0, QStringLiteral("'%1' is not a valid value for field '%2'").arg(s, FieldName()));
}

void TOraField::SetValue(const QVariant &v)
{
    // A TIMESTAMP's buffer holds one kind of value whoever writes it (an editor's QDateTime, a
    // default's text).
    if (m_type == TFieldType::Timestamp && !v.isNull() && !IsTimeStamp(v)) {
        const TOraTimeStamp t = TimeStampOf(v);
        if (t.IsValid()) {
            m_dataSet->SetBufferValue(m_column, QVariant::fromValue(m_desc.type == OraType::TimestampTZ ? t : t.WithoutZone()));
            return;
        }
    }
    m_dataSet->SetBufferValue(m_column, v);
}

void TOraField::SetAsString(const QString &s)
{
    SetValue(ParseText(s));
}

void TOraField::CopyProperties(const TOraField &o)
{
    m_label = o.m_label;
    m_tag = o.m_tag;
    m_readOnly = o.m_readOnly;
    m_visible = o.m_visible;
    m_required = o.m_required;
    m_displayWidth = o.m_displayWidth;
    m_displayFormat = o.m_displayFormat;
    m_editFormat = o.m_editFormat;
    m_onGetText = o.m_onGetText;
}

} // namespace oda
