// Bind parameters and macros of a statement: typed values by name (matched without regard to
// case, quotes ignored) and by position, and the &name text substitutions.
#pragma once
#include "platform/oda/OdaDriver.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace oda {

class TOraParam
{
public:
    explicit TOraParam(const QString &name = QString()) : m_name(name) {}

    // The name as written after ':' without quotes (":"OLD_deptno"" gives OLD_deptno).
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    ParamType DataType() const { return m_type; }
    void SetDataType(ParamType type) { m_type = type; }
    ParamDirection Direction() const { return m_direction; }
    void SetDirection(ParamDirection d) { m_direction = d; }
    // National character set (NCHAR binds); ignored where the server has no such notion.
    bool National() const { return m_national; }
    void SetNational(bool on) { m_national = on; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }

    const QVariant &Value() const { return m_value; }
    void SetValue(const QVariant &v) { m_value = v; }
    bool IsNull() const { return m_value.isNull() || !m_value.isValid(); }
    // NULL of the current type.
    void Clear() { m_value = QVariant(); }

    QString AsString() const;
    void SetAsString(const QString &s);
    qint64 AsInteger() const;
    void SetAsInteger(qint64 v);
    double AsFloat() const;
    void SetAsFloat(double v);
    QDateTime AsDateTime() const;
    void SetAsDate(const QDate &d);
    void SetAsDateTime(const QDateTime &v);
    void SetAsWideString(const QString &s);
    void SetAsBlob(const QByteArray &b);
    void SetAsClob(const QString &s);

    void Assign(const TOraParam &other);

private:
    QString m_name;
    ParamType m_type = ParamType::Unknown;
    ParamDirection m_direction = ParamDirection::In;
    bool m_national = false;
    int m_size = 0;
    QVariant m_value;
};

class TOraParams
{
public:
    int Count() const { return int(m_items.size()); }
    TOraParam *Items(int index) const;
    TOraParam *operator[](int index) const { return Items(index); }
    // Throws EOraError when the statement has no such parameter.
    TOraParam *ParamByName(const QString &name) const;
    TOraParam *FindParam(const QString &name) const;
    TOraParam *Add(const QString &name);
    void Clear() { m_items.clear(); }
    // Rebuilds the list for new names in order, keeping values of names already present.
    void Rebuild(const QStringList &names);
    std::vector<BindParam> ToBinds() const;
    // Copies the values of out and in/out parameters back.
    void FromBinds(const std::vector<BindParam> &binds);

    // Name comparison: surrounding quotes ignored, letter case ignored.
    static QString NormalName(const QString &name);

private:
    std::vector<std::unique_ptr<TOraParam>> m_items;
};

class TMacro
{
public:
    explicit TMacro(const QString &name = QString()) : m_name(name) {}
    // As written after '&', quotes kept (&"DEPTNO" gives "DEPTNO").
    const QString &Name() const { return m_name; }
    const QString &Value() const { return m_value; }
    void SetValue(const QString &v) { m_value = v; }
    QString AsString() const { return m_value; }
    void SetAsString(const QString &v) { m_value = v; }
    // An inactive macro expands to nothing.
    bool Active() const { return m_active; }
    void SetActive(bool on) { m_active = on; }
    void Clear() { m_value.clear(); }

private:
    QString m_name;
    QString m_value;
    bool m_active = true;
};

class TMacros
{
public:
    int Count() const { return int(m_items.size()); }
    TMacro *Items(int index) const;
    TMacro *operator[](int index) const { return Items(index); }
    // Exact name first, then without regard to case and quotes; throws EOraError when missing.
    TMacro *MacroByName(const QString &name) const;
    TMacro *FindMacro(const QString &name) const;
    TMacro *Add(const QString &name);
    void Clear() { m_items.clear(); }
    void Rebuild(const QStringList &names);
    // Rebuilds the list for the macros the statement text holds.
    void RebuildFromSql(const QString &sql);
    // The value a macro of the text expands to, or nothing when no macro has that name.
    std::optional<QString> Expansion(const QString &name) const;

private:
    std::vector<std::unique_ptr<TMacro>> m_items;
};

} // namespace oda
