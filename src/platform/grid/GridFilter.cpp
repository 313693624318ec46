#include "platform/grid/GridFilter.h"
#include "platform/oda/OraTimeStamp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace vgrid {

static std::optional<double> parseNumber(const QString &s)
{
    bool ok = false;
    double d = QLocale().toDouble(s, &ok);
    if (!ok)
        d = QLocale::c().toDouble(s, &ok);
    if (ok)
        return d;
    return std::nullopt;
}

static std::optional<QDateTime> parseTime(const QString &s)
{
    const QLocale loc;
    QDateTime dt = loc.toDateTime(s, QLocale::ShortFormat);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = loc.toDate(s, QLocale::ShortFormat);
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (dt.isValid())
        return dt;
    return std::nullopt;
}

static QRegularExpression wildcardPattern(const QString &text, bool caseSensitive, bool anchored)
{
    QString rx;
    for (const QChar c : text) {
        if (c == QLatin1Char('*') || c == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('_') && anchored)
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    if (anchored)
        rx = QStringLiteral("\\A(?:") + rx + QStringLiteral(")\\z");
    auto opts = QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption;
    if (!caseSensitive)
        opts |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(rx, opts);
}

FilterCondition FilterCondition::parse(const QString &input, const GridField &field, bool caseSensitive)
{
    FilterCondition c;
    QString t = input.trimmed();
    if (t.isEmpty())
        return c;
    static const std::pair<const char *, FilterOp> ops[] = {
        {"<>", FilterOp::NotEqual}, {"!=", FilterOp::NotEqual}, {"<=", FilterOp::LessEqual},
        {">=", FilterOp::GreaterEqual}, {"=", FilterOp::Equal}, {"<", FilterOp::Less}, {">", FilterOp::Greater},
    };
    for (const auto &[tok, op] : ops) {
        if (t.startsWith(QLatin1String(tok))) {
            c.op = op;
            t = t.mid(int(qstrlen(tok))).trimmed();
            break;
        }
    }
    if (t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 && (c.op == FilterOp::Equal || c.op == FilterOp::NotEqual)) {
        c.op = c.op == FilterOp::Equal ? FilterOp::IsNull : FilterOp::IsNotNull;
        return c;
    }
    c.operand = t;
    const bool wild = t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('%'));
    if (wild && (c.op == FilterOp::None || c.op == FilterOp::Equal || c.op == FilterOp::NotEqual)) {
        c.op = c.op == FilterOp::NotEqual ? FilterOp::NotLike : FilterOp::Like;
        c.pattern = wildcardPattern(t, caseSensitive, true);
        return c;
    }
    if (field.isNumeric())
        c.number = parseNumber(t);
    else if (field.isDateTime())
        c.time = parseTime(t);
    if (c.op == FilterOp::None) {
        if (field.isNumeric() || field.isDateTime()) {
            c.op = FilterOp::Equal;
        } else {
            // Plain text in a text column finds the rows that contain it.
            c.op = FilterOp::Contains;
            c.pattern = wildcardPattern(t, caseSensitive, false);
        }
    } else if (!field.isNumeric() && !field.isDateTime()) {
        c.pattern = wildcardPattern(t, caseSensitive, true);
    }
    return c;
}

template <typename T> static bool cmp(FilterOp op, const T &a, const T &b)
{
    switch (op) {
    case FilterOp::Equal: return a == b;
    case FilterOp::NotEqual: return a != b;
    case FilterOp::Less: return a < b;
    case FilterOp::LessEqual: return a <= b;
    case FilterOp::Greater: return a > b;
    case FilterOp::GreaterEqual: return a >= b;
    default: return true;
    }
}

bool FilterCondition::matches(const QVariant &value, const QString &display) const
{
    switch (op) {
    case FilterOp::None: return true;
    case FilterOp::IsNull: return value.isNull();
    case FilterOp::IsNotNull: return !value.isNull();
    case FilterOp::Like: return !value.isNull() && pattern.match(display).hasMatch();
    case FilterOp::NotLike: return !value.isNull() && !pattern.match(display).hasMatch();
    case FilterOp::Contains: return !value.isNull() && pattern.match(display).hasMatch();
    default: break;
    }
    if (value.isNull())
        return false; // SQL semantics: a comparison with NULL is never true
    if (number) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (ok)
            return cmp(op, d, *number);
    }
    if (time && (value.typeId() == QMetaType::QDateTime || oda::IsTimeStamp(value)))
        return cmp(op, value.toDateTime(), *time);
    if (op == FilterOp::Equal || op == FilterOp::NotEqual) {
        const bool eq = pattern.isValid() && !pattern.pattern().isEmpty() ? pattern.match(display).hasMatch() : display == operand;
        return op == FilterOp::Equal ? eq : !eq;
    }
    const Qt::CaseSensitivity cs = pattern.patternOptions() & QRegularExpression::CaseInsensitiveOption ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return cmp(op, display.compare(operand, cs), 0);
}

QString FilterCondition::describe(const QString &column) const
{
    auto quoted = [this] { return QLatin1Char('\'') + QString(operand).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    auto lit = [&]() { return number || time ? operand : quoted(); };
    switch (op) {
    case FilterOp::None: return {};
    case FilterOp::Equal: return column + QStringLiteral(" = ") + lit();
    case FilterOp::NotEqual: return column + QStringLiteral(" <> ") + lit();
    case FilterOp::Less: return column + QStringLiteral(" < ") + lit();
    case FilterOp::LessEqual: return column + QStringLiteral(" <= ") + lit();
    case FilterOp::Greater: return column + QStringLiteral(" > ") + lit();
    case FilterOp::GreaterEqual: return column + QStringLiteral(" >= ") + lit();
    case FilterOp::Like: return column + QStringLiteral(" like ") + quoted();
    case FilterOp::NotLike: return column + QStringLiteral(" not like ") + quoted();
    case FilterOp::Contains: return column + QStringLiteral(" like '%") + QString(operand).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("%'");
    case FilterOp::IsNull: return column + QStringLiteral(" is null");
    case FilterOp::IsNotNull: return column + QStringLiteral(" is not null");
    }
    return {};
}

bool GridFilterState::isActive() const
{
    for (const auto &[k, v] : columns)
        if (v.isActive())
            return true;
    return false;
}

QString DescribeFilter(const GridFilterState &state, const GridDataSource &src, bool caseSensitive)
{
    QStringList parts;
    for (const auto &[f, cf] : state.columns) {
        if (f < 0 || f >= src.fieldCount() || !cf.isActive())
            continue;
        const GridField &fld = src.field(f);
        const QString col = fld.label();
        if (!cf.rowText.trimmed().isEmpty())
            parts << QLatin1Char('(') + FilterCondition::parse(cf.rowText, fld, caseSensitive).describe(col) + QLatin1Char(')');
        if (cf.values) {
            QStringList vals;
            QStringList sorted(cf.values->begin(), cf.values->end());
            sorted.sort();
            for (const QString &v : sorted)
                vals << (v.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + QString(v).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''));
            parts << QLatin1Char('(') + col + QStringLiteral(" in (") + vals.join(QStringLiteral(", ")) + QStringLiteral("))");
        }
    }
    return parts.join(QStringLiteral(" and "));
}

std::vector<FilterCriterion> FilterCriteria(const GridFilterState &state, const GridDataSource &src, bool caseSensitive)
{
    std::vector<FilterCriterion> out;
    for (const auto &[f, cf] : state.columns) {
        if (f < 0 || f >= src.fieldCount() || !cf.isActive())
            continue;
        FilterCriterion c;
        c.field = f;
        c.fieldName = src.field(f).name;
        if (!cf.rowText.trimmed().isEmpty())
            c.condition = FilterCondition::parse(cf.rowText, src.field(f), caseSensitive);
        c.values = cf.values;
        if (c.condition.op == FilterOp::None && !c.values)
            continue;
        out.push_back(std::move(c));
    }
    return out;
}

QByteArray SaveFilterState(const GridFilterState &state, const GridDataSource &src)
{
    QJsonArray cols;
    for (const auto &[f, cf] : state.columns) {
        if (f < 0 || f >= src.fieldCount() || !cf.isActive())
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("field"), src.field(f).name);
        if (!cf.rowText.isEmpty())
            o.insert(QStringLiteral("text"), cf.rowText);
        if (cf.values) {
            QStringList v(cf.values->begin(), cf.values->end());
            v.sort();
            o.insert(QStringLiteral("values"), QJsonArray::fromStringList(v));
        }
        cols.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("columns"), cols);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<GridFilterState> RestoreFilterState(const QByteArray &saved, const GridDataSource &src)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(saved, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value(QStringLiteral("columns")).isArray())
        return std::nullopt;
    GridFilterState state;
    for (const QJsonValue &v : doc.object().value(QStringLiteral("columns")).toArray()) {
        const QJsonObject o = v.toObject();
        const int f = src.fieldIndex(o.value(QStringLiteral("field")).toString());
        if (f < 0)
            continue;
        ColumnFilter cf;
        cf.rowText = o.value(QStringLiteral("text")).toString();
        if (o.value(QStringLiteral("values")).isArray()) {
            QSet<QString> vals;
            for (const QJsonValue &x : o.value(QStringLiteral("values")).toArray())
                vals.insert(x.toString());
            cf.values = vals;
        }
        if (cf.isActive())
            state.columns[f] = cf;
    }
    return state;
}

} // namespace vgrid
