/*
 * Holds the values and the text substitutions of a statement. Lookups compare names through
 * NormalName, while rebuilding a list after the text changed moves entries with a known name over,
 * so their values survive. ToBinds copies the parameters in list order for the driver and
 * FromBinds writes results back by the same positions, so the list must not be rebuilt between the
 * two calls. Macros go the same way but end as text: Expansion tells what replaces a name.
 */
#include "platform/oda/OraParams.h"

#include "platform/oda/OraSqlParser.h"

#include <QLocale>

namespace oda {

QString TOraParam::AsString() const
{
    if (IsNull())
        return {};
    if (m_value.metaType().id() == QMetaType::QDateTime)
        return m_value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // Fifteen significant digits hide binary rounding: 0.1 gives "0.1", where seventeen would give
    // 0.10000000000000001.
    if (m_value.metaType().id() == QMetaType::Double)
        return QString::number(m_value.toDouble(), 'g', 15);
    return m_value.toString();
}

void TOraParam::SetAsString(const QString &s)
{
    // A type chosen earlier stays: text set on a Float parameter is still bound as Float.
    if (m_type == ParamType::Unknown)
        m_type = ParamType::String;
    m_value = s;
}

qint64 TOraParam::AsInteger() const
{
    return m_value.toLongLong();
}

void TOraParam::SetAsInteger(qint64 v)
{
    m_type = ParamType::Integer;
    m_value = qlonglong(v);
}

double TOraParam::AsFloat() const
{
    return m_value.toDouble();
}

void TOraParam::SetAsFloat(double v)
{
    m_type = ParamType::Float;
    m_value = v;
}

QDateTime TOraParam::AsDateTime() const
{
    return m_value.toDateTime();
}

void TOraParam::SetAsDate(const QDate &d)
{
    m_type = ParamType::Date;
    // Stored as midnight of that day, so AsDateTime and AsString need no case for dates: 5 March
    // 2024 reads "05.03.2024 00:00:00".
    m_value = QDateTime(d, QTime(0, 0));
}

void TOraParam::SetAsDateTime(const QDateTime &v)
{
    m_type = ParamType::DateTime;
    m_value = v;
}

void TOraParam::SetAsWideString(const QString &s)
{
    m_type = ParamType::WideString;
    m_national = true;
    m_value = s;
}

void TOraParam::SetAsBlob(const QByteArray &b)
{
    m_type = ParamType::Blob;
    m_value = b;
}

void TOraParam::SetAsClob(const QString &s)
{
    m_type = ParamType::Clob;
    m_value = s;
}

// The name is left out on purpose of the copy: the target keeps its own place in its statement.
void TOraParam::Assign(const TOraParam &other)
{
    m_type = other.m_type;
    m_direction = other.m_direction;
    m_national = other.m_national;
    m_size = other.m_size;
    m_value = other.m_value;
}

// The quotes go after the colon, and doubled quotes inside become one: :"Old""x" turns into Old"x
// and then OLD"X.
QString TOraParams::NormalName(const QString &name)
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    if (n.size() >= 2 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))
        n = n.mid(1, n.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return n.toUpper();
}

TOraParam *TOraParams::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EOraError(0, QStringLiteral("Parameter index %1 out of range").arg(index));
    return m_items[size_t(index)].get();
}

TOraParam *TOraParams::FindParam(const QString &name) const
{
    const QString n = NormalName(name);
    for (const auto &p : m_items)
        if (NormalName(p->Name()) == n)
            return p.get();
    return nullptr;
}

TOraParam *TOraParams::ParamByName(const QString &name) const
{
    if (TOraParam *p = FindParam(name))
        return p;
    throw EOraError(0, QStringLiteral("Parameter '%1' not found").arg(name));
}

// Does not look for an existing name. The returned pointer stays valid while the list grows,
// because the list holds owning pointers and not the objects.
TOraParam *TOraParams::Add(const QString &name)
{
    m_items.push_back(std::make_unique<TOraParam>(name));
    return m_items.back().get();
}

// With A and B present, the names b, c, B give two entries: B with its value, now spelled b, and a
// new c. A is destroyed on return.
void TOraParams::Rebuild(const QStringList &names)
{
    std::vector<std::unique_ptr<TOraParam>> old;
    old.swap(m_items);
    for (const QString &name : names) {
        if (FindParam(name))
            continue; // a repeated name is one parameter
        const QString n = NormalName(name);
        // Entries moved out earlier leave null pointers in old, hence the test of p.
        auto it = std::find_if(old.begin(), old.end(), [&](const auto &p) { return p && NormalName(p->Name()) == n; });
        if (it != old.end()) {
            (*it)->SetName(name);
            m_items.push_back(std::move(*it));
        } else {
            m_items.push_back(std::make_unique<TOraParam>(name));
        }
    }
}

std::vector<BindParam> TOraParams::ToBinds() const
{
    std::vector<BindParam> out;
    out.reserve(m_items.size());
    for (const auto &p : m_items) {
        BindParam b;
        b.name = p->Name();
        b.direction = p->Direction();
        b.type = p->DataType();
        // A null value travels as an invalid QVariant; its type is told by b.type alone.
        b.value = p->IsNull() ? QVariant() : p->Value();
        b.size = p->Size();
        out.push_back(std::move(b));
    }
    return out;
}

void TOraParams::FromBinds(const std::vector<BindParam> &binds)
{
    // Matched by position, not by name, and bounded by the shorter list.
    for (size_t i = 0; i < binds.size() && i < m_items.size(); ++i)
        if (binds[i].direction != ParamDirection::In)
            m_items[i]->SetValue(binds[i].value);
}

TMacro *TMacros::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EOraError(0, QStringLiteral("Macro index %1 out of range").arg(index));
    return m_items[size_t(index)].get();
}

TMacro *TMacros::FindMacro(const QString &name) const
{
    // An exact match wins, so two macros that differ just in case or quotes can both be reached.
    for (const auto &m : m_items)
        if (m->Name() == name)
            return m.get();
    const QString n = TOraParams::NormalName(name);
    for (const auto &m : m_items)
        if (TOraParams::NormalName(m->Name()) == n)
            return m.get();
    return nullptr;
}

TMacro *TMacros::MacroByName(const QString &name) const
{
    if (TMacro *m = FindMacro(name))
        return m;
    throw EOraError(0, QStringLiteral("Macro '%1' not found").arg(name));
}

TMacro *TMacros::Add(const QString &name)
{
    m_items.push_back(std::make_unique<TMacro>(name));
    return m_items.back().get();
}

void TMacros::RebuildFromSql(const QString &sql)
{
    QStringList names;
    for (const SqlMacroRef &m : ScanMacros(sql))
        names << m.name;
    Rebuild(names);
}

void TMacros::Rebuild(const QStringList &names)
{
    std::vector<std::unique_ptr<TMacro>> old;
    old.swap(m_items);
    for (const QString &name : names) {
        bool dup = false;
        for (const auto &m : m_items)
            dup = dup || m->Name() == name;
        if (dup)
            continue;
        auto it = std::find_if(old.begin(), old.end(), [&](const auto &m) { return m && m->Name() == name; });
        if (it == old.end())
            it = std::find_if(old.begin(), old.end(), [&](const auto &m) {
                return m && TOraParams::NormalName(m->Name()) == TOraParams::NormalName(name);
            });
        if (it != old.end())
            m_items.push_back(std::move(*it));
        else
            m_items.push_back(std::make_unique<TMacro>(name));
    }
}

std::optional<QString> TMacros::Expansion(const QString &name) const
{
    const TMacro *m = FindMacro(name);
    if (!m)
        return std::nullopt;
    // An inactive macro gives an empty text, which removes it from the statement; nullopt means
    // the name is unknown.
    return m->Active() ? m->Value() : QString();
}

} // namespace oda
