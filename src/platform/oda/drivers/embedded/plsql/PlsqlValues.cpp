// Values of the PL/SQL runtime: the conversions between numbers, text, dates, RAW and LOBs as
// implicit conversion does them, assignment to a declared type (Coerce, with its ORA-06502 checks)
// and the three-valued comparison.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QScopeGuard>

namespace oda::embedded::plsql {

// Turns QVariants from one runtime type into another, with NULL passing through most conversions
// as NULL. Num and NumberValue give numbers one form, a qlonglong when the value is whole and fits
// 64 bits and a dec::Decimal otherwise, and later range checks build on that. Coerce is the way
// into a typed variable: it branches on the type's kind, name and class bits and calls
// ToDecimalNum, ToText or ToDate for the conversion. Records and collections sit behind shared
// pointers, so Clone is what gives them value semantics. Conversions that fail leave through the
// Fail functions and do not return.
bool Collection::stringKeys() const { return type && type->stringIndex; }

// Packs the type's traits into bits: 1 whole number, 2 number, 4 text, 8 unconstrained number, 16
// IEEE float, 32 precision to check, 64 range of 32 bits, 128 at least 1, 256 at least 0. Coerce
// tests the same values on cls(), so a changed bit must change there too. Plain NUMBER gives 2 + 8
// = 10, NUMBER(5) gives 1 + 2 + 32 = 35 and NUMBER(5,2) gives 2 + 32 = 34.
int RType::classify() const
{
    if (kind != Scalar)
        return 0;
    static const QStringList ints{QStringLiteral("PLS_INTEGER"), QStringLiteral("BINARY_INTEGER"), QStringLiteral("INTEGER"),
                                  QStringLiteral("INT"), QStringLiteral("SMALLINT"), QStringLiteral("NATURAL"),
                                  QStringLiteral("NATURALN"), QStringLiteral("POSITIVE"), QStringLiteral("POSITIVEN"),
                                  QStringLiteral("SIMPLE_INTEGER"), QStringLiteral("SIGNTYPE")};
    static const QStringList text{QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR"), QStringLiteral("NVARCHAR2"),
                                  QStringLiteral("CHAR"), QStringLiteral("NCHAR"), QStringLiteral("STRING"),
                                  QStringLiteral("LONG"), QStringLiteral("CLOB"), QStringLiteral("NCLOB"),
                                  QStringLiteral("ROWID"), QStringLiteral("UROWID")};
    static const QStringList nums{QStringLiteral("NUMBER"), QStringLiteral("DECIMAL"), QStringLiteral("DEC"), QStringLiteral("NUMERIC"),
                                  QStringLiteral("FLOAT"), QStringLiteral("REAL"), QStringLiteral("BINARY_FLOAT"),
                                  QStringLiteral("BINARY_DOUBLE"), QStringLiteral("DOUBLE PRECISION")};
    const bool integer = ints.contains(name) || (name == QLatin1String("NUMBER") && scale <= 0 && precision > 0);
    int c = integer ? 1 : 0;
    if (integer || nums.contains(name))
        c |= 2;
    if (text.contains(name))
        c |= 4;
    const bool binary = name == QLatin1String("BINARY_FLOAT") || name == QLatin1String("BINARY_DOUBLE");
    // plain numbers take any number as it is
    if ((c & 2) && !integer && !binary && precision < 0 && scale < 0)
        c |= 8;
    if (binary)
        c |= 16;
    // NUMBER(p,s) and the ANSI names of NUMBER(38): a precision to check
    static const QStringList exact{QStringLiteral("NUMBER"), QStringLiteral("DECIMAL"), QStringLiteral("DEC"),
                                   QStringLiteral("NUMERIC"), QStringLiteral("INTEGER"), QStringLiteral("INT"),
                                   QStringLiteral("SMALLINT")};
    // A bare INTEGER has no declared precision but still gets the check; Coerce then uses 38
    // digits for it.
    if ((precision > 0 || (integer && precision < 0)) && exact.contains(name))
        c |= 32;
    // 32 bits, ORA-01426 beyond (SIMPLE_INTEGER wraps around instead)
    if (name == QLatin1String("PLS_INTEGER") || name == QLatin1String("BINARY_INTEGER") || name.startsWith(QLatin1String("NATURAL"))
        || name.startsWith(QLatin1String("POSITIVE")))
        c |= 64;
    // The prefix test takes POSITIVEN along with POSITIVE, as the next one takes NATURALN.
    if (name.startsWith(QLatin1String("POSITIVE")))
        c |= 128;
    if (name.startsWith(QLatin1String("NATURAL")))
        c |= 256;
    return c;
}

namespace {

// ---- values

// QVariant's own conversions of a decimal (toString, toDouble, toLongLong) give its text, its
// nearest double and its rounded whole value.
const bool kDecimalConversions = [] {
    QMetaType::registerConverter<dec::Decimal, QString>([](const dec::Decimal &d) { return QString::fromStdString(dec::OraText(d)); });
    QMetaType::registerConverter<dec::Decimal, double>([](const dec::Decimal &d) { return dec::ToDouble(d); });
    QMetaType::registerConverter<dec::Decimal, qlonglong>([](const dec::Decimal &d) {
        dec::Decimal r = d;
        dec::RoundAt(r, 0, true);
        dec::Normalize(r);
        // The digit count is tested before multiplying, so the product stays far inside 128 bits;
        // a larger value saturates by its sign. A 19-digit product can still exceed 64 bits, which
        // the clamp below handles: 95 x 10^17 becomes INT64_MAX.
        if (r.exp > 0)
            r.coef = dec::Digits(r.coef) + r.exp <= 19 ? r.coef * dec::Pow10(r.exp) : r.coef < 0 ? INT64_MIN : INT64_MAX;
        return qlonglong(std::clamp<dec::i128>(r.coef, INT64_MIN, INT64_MAX));
    });
    return true;
}();

} // namespace

// A NUMBER in range as the engine holds it: a qlonglong when it is one, decimal otherwise.
static QVariant NumberValue(dec::Decimal d)
{
    dec::Normalize(d);
    // At most 19 digits before the point keeps the product within 128 bits, and the range test
    // then decides. 12 x 10^2 becomes the qlonglong 1200, while 95 x 10^17 has 19 digits but lies
    // beyond INT64_MAX and stays a decimal.
    if (d.exp >= 0 && dec::Digits(d.coef) + d.exp <= 19) {
        const dec::i128 w = d.coef * dec::Pow10(d.exp);
        if (w >= INT64_MIN && w <= INT64_MAX)
            return qlonglong(w);
    }
    return QVariant::fromValue(d);
}

// Reads column i of the current row. A double turns into a NUMBER unless the caller says the
// column is a binary float, or it has no decimal form; then it stays a double.
QVariant SqlValue(sqlite3_stmt *st, int i, bool binaryFloat)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_FLOAT: {
        const double x = sqlite3_column_double(st, i);
        dec::Decimal d;
        if (binaryFloat || !dec::FromDouble(x, d))
            return x;
        return NumberValue(d);
    }
    // A blob may be an encoded number or plain bytes. Decode tells them apart, and what it refuses
    // goes on to ColumnValue with the other column types.
    case SQLITE_BLOB: {
        dec::Decimal d;
        if (dec::Decode(static_cast<const unsigned char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i), d))
            return QVariant::fromValue(d);
        break;
    }
    default: break;
    }
    return ColumnValue(st, i);
}

// The form a NUMBER result takes; ORA-01426 beyond Oracle's range, 0 below it.
QVariant Num(Ctx &c, dec::Decimal d)
{
    dec::Fit(d);
    dec::Normalize(d);
    if (d.coef == 0)
        return qlonglong(0);
    // The count of digits before the point, negative for leading zeros after it: 123.45 is 12345 x
    // 10^-2, so 5 - 2 = 3, and 0.00123 is 123 x 10^-5, so 3 - 5 = -2.
    const int lead = dec::Digits(d.coef) + d.exp;
    if (lead > dec::kMaxLead)
        FailOverflow(c);
    if (lead < dec::kMinLead)
        return qlonglong(0);
    return NumberValue(d);
}

// The decimal of a number value that is not NULL; false for a double that is no finite number.
bool AsDecimal(const QVariant &v, dec::Decimal &d)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::UInt:
        d = dec::Decimal{v.toLongLong(), 0};
        return true;
    case QMetaType::ULongLong:
        // Goes straight to 128 bits, since toLongLong cannot hold the upper half of the unsigned
        // range.
        d = dec::Decimal{dec::i128(v.toULongLong()), 0};
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        return dec::FromDouble(v.toDouble(), d);
    default:
        if (IsDecimal(v)) {
            d = *static_cast<const dec::Decimal *>(v.constData());
            return true;
        }
        return false;
    }
}

// A double as the NUMBER it stands for (its shortest text).
QVariant NumFromDouble(Ctx &c, double x)
{
    dec::Decimal d;
    // Infinity and NaN have no decimal, so they end as a numeric overflow.
    if (!dec::FromDouble(x, d))
        FailOverflow(c);
    return Num(c, d);
}

// An interval's text with every digit, as TO_DSINTERVAL and TO_YMINTERVAL read it back.
QString IntervalFullText(const Interval &iv) { return iv.ym ? IntervalYmText(iv.v) : IntervalDsText(iv.v, 9, 9); }

// A number as the data-access layer holds a NUMBER: a double while 15 digits hold it, its
// full text beyond.
QVariant ClientValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().timeSpec() == Qt::UTC) {
        // The program gets dates as local QDateTimes, as a fetch hands them out.
        const QByteArray b = DateText(v.toDateTime(), v.toDateTime().time().msec() != 0).toUtf8();
        QDateTime local;
        if (ParseDateText(b.constData(), int(b.size()), local))
            return local;
    }
    if (IsInterval(v))
        return IntervalFullText(v.value<Interval>());
    if (!IsDecimal(v))
        return v;
    const auto &d = *static_cast<const dec::Decimal *>(v.constData());
    // A double reproduces any 15 significant digits, so 16 or more go out as text to keep the last
    // ones.
    if (dec::Digits(d.coef) <= 15)
        return dec::ToDouble(d);
    return QString::fromStdString(dec::PlainText(d));
}

double AsDouble(const QVariant &v)
{
    if (IsDecimal(v))
        return dec::ToDouble(*static_cast<const dec::Decimal *>(v.constData()));
    return v.toDouble();
}

namespace {

// The session's decimal character (NLS_NUMERIC_CHARACTERS), which implicit conversions use.
QChar DecimalChar(Ctx &c)
{
    const QString v = c.s.nls.value(QStringLiteral("NLS_NUMERIC_CHARACTERS"));
    // The setting holds the decimal character first and the group separator second, so ",." gives
    // a comma. A value of another length counts as unset and gives the point.
    return v.size() == 2 ? v[0] : QLatin1Char('.');
}

QVariant ParseNumber(Ctx &c, const QString &text0)
{
    // Text with the session's decimal character; the SQL engine's own texts of numbers keep '.'.
    const QChar dc = DecimalChar(c);
    // With a comma as the session's character, "1,5" is read as 1.5. A text that already has a
    // point is left as it is.
    const QString text = dc != QLatin1Char('.') && text0.contains(dc) && !text0.contains(QLatin1Char('.'))
        ? QString(text0).replace(dc, QLatin1Char('.'))
        : text0;
    const QByteArray b = text.toUtf8();
    bool ok = false;
    // Whole numbers take the short way. One beyond 64 bits, such as 9223372036854775808, fails
    // here and goes through the decimal parser instead.
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return i;
    dec::Decimal d;
    if (dec::Parse(b.constData(), size_t(b.size()), d))
        return Num(c, d);
    FailValue(c, QStringLiteral("character to number conversion error"));
}

} // namespace

// NULL and numbers come back unchanged, doubles included, so a caller that needs a NUMBER operand
// uses ToDecimalNum. Text is parsed, a BOOLEAN is a type error at the current line, and other
// values fail as a conversion error.
QVariant ToNum(Ctx &c, const QVariant &v)
{
    if (IsNull(v) || IsNum(v))
        return v;
    if (v.typeId() == QMetaType::QString)
        return ParseNumber(c, v.toString());
    if (v.typeId() == QMetaType::Bool)
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    FailValue(c, QStringLiteral("character to number conversion error"));
}

// A NUMBER operand: a double (from outside, not typed BINARY_DOUBLE) becomes its decimal.
QVariant ToDecimalNum(Ctx &c, const QVariant &v)
{
    const QVariant n = ToNum(c, v);
    return IsBinary(n) ? NumFromDouble(c, n.toDouble()) : n;
}

// A whole number of 64 bits (loop bounds, indexes, counts), rounded as Oracle rounds a
// PLS_INTEGER; ORA-01426 when it has no such form.
qint64 ToInt64(Ctx &c, const QVariant &v)
{
    if (IsInt(v))
        return v.toLongLong();
    dec::Decimal d;
    // NULL comes out of ToNum as NULL, which AsDecimal refuses, so it ends in the overflow error
    // too. Callers for whom NULL has a meaning must test it first.
    if (!AsDecimal(ToNum(c, v), d))
        FailOverflow(c);
    dec::RoundAt(d, 0, true);
    // After rounding there is no fraction left, so a result that Num does not return as an integer
    // can only be out of the 64-bit range.
    const QVariant n = Num(c, d);
    if (!IsInt(n))
        FailOverflow(c);
    return n.toLongLong();
}

namespace {

QString DateFormat(Session &s) { return s.nls.value(QStringLiteral("NLS_DATE_FORMAT"), QStringLiteral("DD-MON-RR")); }

// Declared ahead because ToText reads a locator through it, while its own body comes after ToText.
QVariant LobContent(Ctx &c, const LobRef &l);

} // namespace

// A number's text as SQL writes it (a '.' whatever the session's decimal character).
QString PlainNumberText(const QVariant &v)
{
    if (IsDecimal(v))
        return QString::fromStdString(dec::OraText(*static_cast<const dec::Decimal *>(v.constData())));
    if (IsInt(v))
        return QString::number(v.toLongLong());
    return FormatOraNumber(v.toDouble());
}

QString ToText(Ctx &c, const QVariant &v)
{
    // NULL turns into a null QString, so a caller that must tell NULL from text has to test before
    // converting, as Compare does.
    if (IsNull(v))
        return QString();
    if (v.typeId() == QMetaType::Double || IsDecimal(v)) {
        // with the session's decimal character, as an implicit conversion writes it
        const QChar dc = DecimalChar(c);
        QString t = PlainNumberText(v);
        return dc == QLatin1Char('.') ? t : t.replace(QLatin1Char('.'), dc);
    }
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long: return QString::number(v.toLongLong());
    case QMetaType::QDateTime: return FormatDate(v.toDateTime(), DateFormat(c.s));
    // Upper-case hex, which ToRaw reads back to the same bytes.
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    case QMetaType::Bool: FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
    default: break;
    }
    if (IsRecord(v) || IsCollection(v))
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
    if (IsLob(v)) // a locator used as text reads its content
        return ToText(c, LobContent(c, *v.value<LobP>()));
    if (IsInterval(v)) {
        const Interval iv = v.value<Interval>();
        return iv.ym ? IntervalYmText(iv.v) : IntervalDsText(iv.v);
    }
    return v.toString();
}

namespace {

QVariant LobContent(Ctx &c, const LobRef &l)
{
    // A temporary LOB carries its content in memory. Other locators name a table, a column and a
    // row, and the row is read anew on each call, so a changed row shows its current content.
    if (l.temporary)
        return l.content;
    // Column and table go into the statement as they are, so the locator must hold them in the
    // form SQL text needs. The ROWID is the sole bind, which is why the loop below gives the same
    // value to each placeholder.
    const auto t = TranslateStatement(c.s, QStringLiteral("SELECT %1 FROM %2 WHERE ROWID = :PLSQL_A1").arg(l.column, l.table), false);
    sqlite3_stmt *st = c.st.statement(t->sql);
    if (!st)
        ThrowMapped(c.s, sqlite3_errcode(c.s.db()), t->sql, t->sql);
    // Resets the statement on each way out, exceptions included; left stepped, it would keep its
    // read open on the database.
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    for (int i = 0; i < t->binds.size(); ++i)
        BindValue(st, i + 1, l.rowid);
    if (sqlite3_step(st) != SQLITE_ROW)
        return QVariant();
    QVariant v = ColumnValue(st, 0);
    // SQLite may store a BLOB column's value as text. Turning it into bytes here keeps ToText
    // writing it as hex.
    if (l.blob && v.typeId() == QMetaType::QString)
        v = v.toString().toUtf8();
    return v;
}

} // namespace

// A RAW value: bytes as they are, text as hex digits.

QByteArray ToRaw(Ctx &c, const QVariant &v)
{
    if (IsNull(v))
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Other values go through their text, so the number 12 gives the single byte 12 hex.
    const QString t = ToText(c, v);
    // The characters are tested here because QByteArray::fromHex skips what is not a hex digit
    // without reporting it.
    for (const QChar ch : t)
        if (!ch.isDigit() && !(ch.toUpper() >= QLatin1Char('A') && ch.toUpper() <= QLatin1Char('F')))
            FailValue(c, QStringLiteral("hex to raw conversion error"));
    // An odd count is an error too, so 'ABC' fails; fromHex would read it as 0A BC.
    if (t.size() % 2)
        FailValue(c, QStringLiteral("hex to raw conversion error"));
    return QByteArray::fromHex(t.toLatin1());
}

QVariant ToDate(Ctx &c, const QVariant &v)
{
    if (IsNull(v))
        return v;
    // A client's bind comes as a local QDateTime; the runtime computes on wall times.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().timeSpec() == Qt::LocalTime ? QVariant(WallOf(v.toDateTime())) : v;
    const QString t = ToText(c, v);
    QDateTime dt;
    const QByteArray b = t.toUtf8();
    // The runtime's own text form of a date is tried first, whatever the session's format.
    // NLS_DATE_FORMAT is used when that fails, and its parser may name a more exact error than
    // ORA-01861.
    if (ParseWallText(b.constData(), int(b.size()), dt))
        return dt;
    int err = 0;
    if (ParseDate(t, DateFormat(c.s), dt, err))
        return dt;
    Fail(c, err ? err : 1861, err ? QString() : QStringLiteral("literal does not match format string"));
}

// Builds a scalar type. A negative precision and scale stand for undeclared ones, which classify
// needs to recognise a plain NUMBER.
RTypeP Scalar(const QString &name, int len, int prec, int scale, bool charUnits)
{
    auto t = std::make_shared<RType>();
    t->name = name;
    t->length = len;
    t->charUnits = charUnits;
    t->precision = prec;
    t->scale = scale;
    return t;
}

// Copying a QVariant that holds a record or collection copies a pointer, and both variables would
// then change together. The struct copy alone is not enough, as nested records inside it would
// still be shared, hence the recursion. Other values come back as they are.
QVariant Clone(const QVariant &v)
{
    if (IsRecord(v)) {
        auto r = std::make_shared<Record>(*v.value<RecordP>());
        for (QVariant &f : r->vals)
            f = Clone(f);
        return QVariant::fromValue(r);
    }
    if (IsCollection(v)) {
        auto col = std::make_shared<Collection>(*v.value<CollectionP>());
        for (auto &kv : col->items)
            kv.second = Clone(kv.second);
        for (auto &kv : col->sitems)
            kv.second = Clone(kv.second);
        return QVariant::fromValue(col);
    }
    return v;
}

// The value of a variable before any assignment. A record is built with all its fields,
// recursively, so they can be assigned at once. An associative array is usable straight away,
// while other collections start uninitialized. A scalar is NULL.
QVariant DefaultValue(const RTypeP &t)
{
    if (!t)
        return {};
    if (t->kind == RType::Record) {
        auto r = std::make_shared<Record>();
        r->type = t;
        for (const RTypeP &ft : t->fieldTypes)
            r->vals.push_back(DefaultValue(ft));
        return QVariant::fromValue(r);
    }
    if (t->kind == RType::Collection) {
        auto col = std::make_shared<Collection>();
        col->type = t;
        col->initialized = t->assoc;
        return QVariant::fromValue(col);
    }
    return {};
}

// The value as a variable of the type holds it; ORA-06502 when it does not fit.
QVariant Coerce(Ctx &c, const QVariant &v, const RTypeP &t)
{
    if (!t)
        return Clone(v);
    if (t->kind == RType::RefCursor) {
        if (IsNull(v) || IsCursor(v))
            return IsNull(v) ? QVariant() : v;
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    }
    if (IsCursor(v))
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    if (t->kind != RType::Scalar) {
        // Assigning NULL to a record keeps the record and makes its fields their defaults. A
        // collection becomes uninitialized, which is not the same as empty.
        if (IsNull(v)) {
            if (t->kind == RType::Record)
                return DefaultValue(t);
            auto col = std::make_shared<Collection>();
            col->type = t;
            col->initialized = false;
            return QVariant::fromValue(col);
        }
        if (t->kind == RType::Record && IsRecord(v)) {
            const RecordP src = v.value<RecordP>();
            // Fields match by position, not by name, so the counts must agree. Each field then
            // passes its own type's checks.
            if (src->vals.size() != t->fieldTypes.size())
                FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
            auto r = std::make_shared<Record>();
            r->type = t;
            for (size_t i = 0; i < src->vals.size(); ++i)
                r->vals.push_back(Coerce(c, src->vals[i], t->fieldTypes[i]));
            return QVariant::fromValue(r);
        }
        if (t->kind == RType::Collection && IsCollection(v)) {
            // Cloned before its type is set: the type is written through the shared pointer and
            // would otherwise change on the source variable as well.
            QVariant out = Clone(v);
            out.value<CollectionP>()->type = t;
            return out;
        }
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    }
    // Comes before the NULL check, which is sound because NULL and text match neither test here
    // and go on to the code below.
    if (t->cls() & 8) { // an unconstrained NUMBER takes any number as it is
        const int id = v.typeId();
        if (id == QMetaType::LongLong || IsDecimal(v))
            return v;
        if (IsNum(v))
            return ToDecimalNum(c, v);
    }
    // The branches below rely on the value not being NULL from here on.
    if (IsNull(v)) {
        if (t->notNull)
            FailValue(c, QStringLiteral("NULL value assigned to NOT NULL variable"));
        return {};
    }
    if (IsRecord(v) || IsCollection(v))
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    if (t->name.startsWith(QLatin1String("INTERVAL"))) {
        if (!IsInterval(v) && v.typeId() != QMetaType::QString)
            FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
        // The type's name picks the kind of interval, year to month or day to second, that a text
        // is read as.
        return QVariant::fromValue(ToInterval(c, v, t->name.contains(QLatin1String("YEAR"))));
    }
    if (IsInterval(v) && !t->isText()) // text takes the interval's canonical form
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    if (t->name == QLatin1String("BOOLEAN")) {
        if (v.typeId() != QMetaType::Bool)
            FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
        return v;
    }
    if (v.typeId() == QMetaType::Bool)
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    if (t->cls() & 16) { // BINARY_DOUBLE, BINARY_FLOAT: IEEE values
        const QVariant n = ToNum(c, v);
        const double d = AsDouble(n);
        // A BINARY_FLOAT is held in a double but loses the digits a float has not: 0.1 becomes
        // 0.10000000149.
        return t->name == QLatin1String("BINARY_FLOAT") ? double(float(d)) : d;
    }
    if (t->isNumber()) {
        QVariant n = ToDecimalNum(c, v);
        const int cls = t->cls();
        // Rounding comes before the precision check, since it can add a digit. For NUMBER(5,2),
        // 123.456 becomes 123.46 with 3 digits before the point, which fits 5 - 2 = 3, while
        // 999.996 becomes 1000 with 4 and fails.
        if (!IsInt(n)) {
            dec::Decimal d;
            AsDecimal(n, d);
            if (t->isInteger())
                dec::RoundAt(d, 0, true);
            else if (t->scale >= 0)
                dec::RoundAt(d, -t->scale, true);
            dec::Normalize(d);
            if (cls & 32) { // NUMBER(p,s) and its synonyms: at most p - s digits before the point
                const int lead = d.coef == 0 ? 0 : dec::Digits(d.coef) + d.exp;
                if (lead > (t->precision > 0 ? t->precision : 38) - std::max(0, t->scale))
                    FailValue(c, QStringLiteral("number precision too large"));
            }
            n = Num(c, d);
            // What is still no integer has a fraction or exceeds 64 bits. An integer falls through
            // to the range checks below.
            if (!IsInt(n)) {
                if (cls & 64) // PLS_INTEGER and its kind: 32 bits
                    FailOverflow(c);
                if ((cls & (128 | 256)) && static_cast<const dec::Decimal *>(n.constData())->coef < 0)
                    FailValue(c, QString());
                return n;
            }
        } else if (cls & 32) {
            const int digits = (t->precision > 0 ? t->precision : 38) - std::max(0, t->scale);
            const qlonglong x = n.toLongLong();
            // For a value that was whole from the start. NUMBER(5,2) allows 3 digits, so 999
            // passes and 1000 fails. From 19 digits on no qlonglong can be too long, and the power
            // of ten might not fit one.
            if (digits < 19 && (x >= qlonglong(dec::Pow10(digits)) || x <= -qlonglong(dec::Pow10(digits))))
                FailValue(c, QStringLiteral("number precision too large"));
        }
        if (cls & (64 | 128 | 256)) {
            const qlonglong x = n.toLongLong();
            // The 32-bit range is tested ahead of the sign, so -3000000000 assigned to a POSITIVE
            // is an overflow, not a value error.
            if ((cls & 64) && (x > 2147483647LL || x < -2147483648LL))
                FailOverflow(c);
            if (((cls & 128) && x < 1) || ((cls & 256) && x < 0))
                FailValue(c, QString());
        }
        return n;
    }
    if (t->name == QLatin1String("DATE") || t->name == QLatin1String("TIMESTAMP"))
        return ToDate(c, v);
    if (t->isText()) {
        QString s = ToText(c, v);
        // A length in bytes counts the text's UTF-8 bytes, as the database character set's
        // (a UTF-16 unit is at most three of them, which spares counting short texts).
        const bool fixed = t->name == QLatin1String("CHAR") || t->name == QLatin1String("NCHAR");
        // For VARCHAR2(10) in bytes, 3 units make at most 9 bytes and need no count, while 4 could
        // make 12 and are counted. CHAR is counted each time because the padding needs the exact
        // length: 'ab' in a CHAR(3) gets one blank.
        if (t->length > 0 && t->name != QLatin1String("CLOB")
            && (fixed || s.size() > t->length || (!t->charUnits && s.size() * 3 > t->length))) {
            const qsizetype have = t->charUnits ? CharCount(s) : s.toUtf8().size();
            if (have > t->length)
                FailValue(c, QStringLiteral("character string buffer too small"));
            if (fixed && have < t->length)
                s += QString(int(t->length - have), QLatin1Char(' '));
        } else if (fixed && s.isEmpty()) {
            s = QStringLiteral(" ");
        }
        return TextOrNull(s);
    }
    return v;
}

// Three-valued comparison: nullopt when either side is NULL.
std::optional<int> Compare(Ctx &c, const QVariant &a, const QVariant &b)
{
    if (IsNull(a) || IsNull(b))
        return std::nullopt;
    if (IsInterval(a) || IsInterval(b)) {
        // The side that is an interval decides the kind, and the other side, such as a text, is
        // converted to it.
        const Interval p = ToInterval(c, a, IsInterval(a) ? a.value<Interval>().ym : b.value<Interval>().ym);
        const Interval q = ToInterval(c, b, p.ym);
        return p.v < q.v ? -1 : p.v > q.v ? 1 : 0;
    }
    // One number makes it a numeric comparison: '10' against 9 gives 1, where comparing texts
    // would put '10' first.
    if (IsNum(a) || IsNum(b)) {
        const QVariant x = ToNum(c, a), y = ToNum(c, b);
        if (IsInt(x) && IsInt(y)) {
            const qlonglong p = x.toLongLong(), q = y.toLongLong();
            return p < q ? -1 : p > q ? 1 : 0;
        }
        dec::Decimal p, q;
        // One binary operand takes both sides to double. Two NUMBERs compare as decimals, with no
        // digits lost.
        if (IsBinary(x) || IsBinary(y) || !AsDecimal(x, p) || !AsDecimal(y, q)) { // BINARY_DOUBLE compares as such
            const double f = AsDouble(x), g = AsDouble(y);
            return f < g ? -1 : f > g ? 1 : 0;
        }
        return dec::Compare(p, q);
    }
    // A date against a text converts the text, so a text in neither known format raises an error
    // here instead of comparing as unequal.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime p = ToDate(c, a).toDateTime(), q = ToDate(c, b).toDateTime();
        return p < q ? -1 : p > q ? 1 : 0;
    }
    if (a.typeId() == QMetaType::Bool && b.typeId() == QMetaType::Bool)
        return int(a.toBool()) - int(b.toBool());
    const int r = ToText(c, a).compare(ToText(c, b));
    // QString::compare promises just the sign, so it is reduced to -1, 0 or 1 like the other
    // branches.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

} // namespace oda::embedded::plsql
