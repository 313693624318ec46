// Fields of a data set: the description of one result column and typed access to its value in
// the data set's current record. Values are converted only when read.
#pragma once
#include "platform/oda/OdaDriver.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace oda {

class TOraDataSet;

// The kind of value a field holds (the Oracle type itself is in OraType()).
enum class TFieldType {
    Unknown,
    String, WideString, FixedChar, FixedWideChar,
    Integer, LargeInt, Float, Number, // Number: NUMBER with a scale or wider than 18 digits
    DateTime, Timestamp, Interval,
    Memo, WideMemo,                    // LONG, CLOB, NCLOB
    OraBlob, OraClob, Blob,            // BLOB, CLOB (with OraType() telling CLOB/NCLOB), LONG RAW
    VarBytes,                          // RAW
    RowId,
    Xml, Object, Cursor,
};

class TOraField
{
public:
    TOraField(TOraDataSet *dataSet, int column, const ColumnDesc &desc);

    TOraDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_desc.name; }
    const QString &Name() const { return m_desc.name; }
    QString DisplayLabel() const { return m_label.isEmpty() ? m_desc.name : m_label; }
    void SetDisplayLabel(const QString &label) { m_label = label; }
    TFieldType DataType() const { return m_type; }
    OraType OracleType() const { return m_desc.type; }
    const QString &TypeName() const { return m_desc.typeName; }
    // Characters for character types, bytes for RAW, 0 otherwise.
    int Size() const;
    int Precision() const { return m_desc.precision; }
    int Scale() const { return m_desc.scale; }
    const ColumnDesc &Desc() const { return m_desc; }
    // Position among the data set's fields (changeable) and the underlying column (fixed).
    int Index() const;
    void SetIndex(int index);
    int FieldNo() const { return m_column + 1; }
    int Column() const { return m_column; }

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }
    bool Required() const { return m_required; }
    void SetRequired(bool on) { m_required = on; }
    int DisplayWidth() const;
    void SetDisplayWidth(int w) { m_displayWidth = w; }
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &f) { m_displayFormat = f; }
    const QString &EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &f) { m_editFormat = f; }
    // "OWNER.TABLE.COLUMN" or "TABLE.COLUMN" as far as known, empty for expressions.
    QString Origin() const;
    const QString &OriginOwner() const { return m_desc.originOwner; }
    const QString &OriginTable() const { return m_desc.originTable; }
    const QString &OriginColumn() const { return m_desc.originColumn; }
    void SetOrigin(const QString &owner, const QString &table, const QString &column);

    // Kind predicates used by grids and exports.
    bool IsStringField() const;
    bool IsNumericField() const;
    bool IsDateTimeField() const;
    bool IsBlobClass() const; // memo, wide memo, LOBs, LONG RAW
    bool IsMemo() const { return m_type == TFieldType::Memo || m_type == TFieldType::WideMemo || m_type == TFieldType::OraClob; }
    bool IsLob() const;
    bool IsRowId() const { return m_type == TFieldType::RowId; }

    // Value in the current record (the edit buffer while editing). LOBs are read here.
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // Text for display: the display format applied, or the text hook when set.
    QString DisplayText() const;
    // Text for editing (the edit format applied).
    QString Text() const;

    // Writes into the edit buffer; the data set must be in Edit or Insert state.
    void SetValue(const QVariant &v);
    void SetAsString(const QString &s);
    void SetAsInteger(qint64 v) { SetValue(qlonglong(v)); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsDateTime(const QDateTime &v) { SetValue(v); }
    void SetAsBytes(const QByteArray &b) { SetValue(b); }
    void Clear() { SetValue(QVariant()); }

    // A display-text hook: replaces DisplayText() when set.
    using GetTextHook = std::function<QString(const TOraField &field, const QVariant &value)>;
    void SetOnGetText(GetTextHook hook) { m_onGetText = std::move(hook); }
    const GetTextHook &OnGetText() const { return m_onGetText; }
    bool HasOnGetText() const { return bool(m_onGetText); }
    // DisplayText for a given value (another record's, say): the hook when set, else the
    // LOB placeholder or the display format.
    QString DisplayTextFor(const QVariant &value) const;

    // Converts a stored value to the field's text (shared by DisplayText and grids).
    QString FormatValue(const QVariant &v, bool display) const;
    // Converts a text to a value of the field's kind; throws EOraError on a bad number or date.
    QVariant ParseText(const QString &s) const;
    // Materialises a deferred LOB (or returns v unchanged).
    static QVariant ReadLob(const QVariant &v, bool text);

    // Copies the user-settable properties (visibility, formats, tag, ...) from another field.
    void CopyProperties(const TOraField &other);

private:
    TOraDataSet *m_dataSet;
    int m_column;
    ColumnDesc m_desc;
    TFieldType m_type;
    QString m_label;
    int m_tag = 0;
    bool m_readOnly = false;
    bool m_visible = true;
    bool m_required = false;
    int m_displayWidth = 0;
    QString m_displayFormat, m_editFormat;
    GetTextHook m_onGetText;
};

// The field type a described column maps to.
TFieldType FieldTypeFor(const ColumnDesc &desc);

// Formats a number with a Delphi-style mask ("#,##0.00", "0.###"); empty mask: shortest text.
QString FormatNumber(double value, const QString &mask);

} // namespace oda
