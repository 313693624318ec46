// Number format models on exact decimals: the model is read once into its parts (digit masks,
// sign, currency, kind), then a value is laid into it or a text is read back by it.
#include "platform/oda/drivers/embedded/values/EmbeddedNumberFormat.h"

namespace oda::embedded::numfmt {

namespace {

using dec::Decimal;

enum class Kind { Fixed, Sci, Hex, Roman, Text, TextSci };
enum class Sign { Default, Lead, Trail, Mi, Pr };

struct Model
{
    Kind kind = Kind::Fixed;
    Sign sign = Sign::Default;
    bool fm = false;
    bool blankZero = false; // B
    bool lower = false;     // rn, x
    bool hasCur = false, curLead = true;
    QString cur;
    int curWidth = 0;
    QString intMask;  // '9', '0' and the group characters as printed
    QString fracMask; // '9', '0'
    bool point = false;
    QChar pointChar = QLatin1Char('.');
    QChar groupChar; // the group character the mask uses, if any
    int scale = 0;   // digits after V
    int hexDigits = 0;
    bool hexZero = false;
};

int IntPositions(const Model &m)
{
    int n = 0;
    for (QChar c : m.intMask)
        if (c == QLatin1Char('9') || c == QLatin1Char('0'))
            ++n;
    return n;
}

bool ReadModel(const QString &model, const Nls &nls, Model &m)
{
    const QString u = model.toUpper();
    const int n = int(u.size());
    int i = 0;
    if (u.startsWith(QLatin1String("FM"))) {
        m.fm = true;
        i = 2;
    }
    const QString rest = u.mid(i);
    if (rest == QLatin1String("TM") || rest == QLatin1String("TM9")) {
        m.kind = Kind::Text;
        return true;
    }
    if (rest == QLatin1String("TME")) {
        m.kind = Kind::TextSci;
        return true;
    }
    if (rest == QLatin1String("RN")) {
        m.kind = Kind::Roman;
        m.lower = model[i] == QLatin1Char('r');
        return true;
    }
    if (rest.contains(QLatin1Char('X'))) {
        // Only leading zeros and X may make a hexadecimal model.
        bool x = false;
        for (QChar c : rest) {
            if (c == QLatin1Char('X'))
                x = true;
            else if (c != QLatin1Char('0') || x)
                return false;
        }
        m.kind = Kind::Hex;
        m.hexDigits = int(rest.size());
        m.hexZero = rest.startsWith(QLatin1Char('0'));
        m.lower = model.mid(i).contains(QLatin1Char('x'));
        return true;
    }
    bool digits = false, frac = false, inV = false, tail = false;
    while (i < n) {
        const QChar c = u[i];
        if (u.mid(i, 4) == QLatin1String("EEEE")) {
            if (!digits || inV || m.kind == Kind::Sci)
                return false;
            m.kind = Kind::Sci;
            tail = true;
            i += 4;
            continue;
        }
        if (u.mid(i, 2) == QLatin1String("MI") || u.mid(i, 2) == QLatin1String("PR")) {
            if (i + 2 != n || m.sign != Sign::Default)
                return false;
            m.sign = c == QLatin1Char('M') ? Sign::Mi : Sign::Pr;
            i += 2;
            continue;
        }
        switch (c.unicode()) {
        case 'S':
            if (m.sign != Sign::Default)
                return false;
            if (!digits && !m.point)
                m.sign = Sign::Lead;
            else if (i + 1 == n)
                m.sign = Sign::Trail;
            else
                return false;
            break;
        case '$':
        case 'L':
        case 'C':
        case 'U':
            if (m.hasCur)
                return false;
            m.hasCur = true;
            if (c == QLatin1Char('$')) {
                m.cur = QStringLiteral("$");
            } else {
                m.cur = c == QLatin1Char('L') ? nls.currency : c == QLatin1Char('C') ? nls.isoCurrency : nls.dualCurrency;
                m.curLead = !digits && !m.point;
                if (!m.curLead)
                    tail = true;
            }
            m.curWidth = c == QLatin1Char('L') || c == QLatin1Char('U') ? std::max(10, int(m.cur.size())) : int(m.cur.size());
            break;
        case 'B':
            m.blankZero = true;
            break;
        case '9':
        case '0':
            if (tail)
                return false;
            digits = true;
            if (inV) {
                m.intMask += c;
                ++m.scale;
            } else if (frac) {
                m.fracMask += c;
            } else {
                m.intMask += c;
            }
            break;
        case ',':
        case 'G': {
            if (!digits || frac || inV || tail || m.kind == Kind::Sci)
                return false;
            const QChar g = c == QLatin1Char('G') ? nls.group : QLatin1Char(',');
            if (!m.groupChar.isNull() && m.groupChar != g)
                return false;
            m.groupChar = g;
            m.intMask += g;
            break;
        }
        case '.':
        case 'D':
            if (m.point || inV || tail)
                return false;
            m.point = true;
            m.pointChar = c == QLatin1Char('D') ? nls.decimal : QLatin1Char('.');
            frac = true;
            break;
        case 'V':
            if (m.point || inV || tail)
                return false;
            inV = true;
            break;
        default:
            return false;
        }
        ++i;
    }
    return digits;
}

QString Hashes(int n) { return QString(n, QLatin1Char('#')); }

// Integer part and fraction (exactly `decimals` digits) of a non-negative decimal.
void Split(Decimal a, int decimals, QString &ip, QString &fp)
{
    const std::string plain = dec::PlainText(a);
    const size_t dot = plain.find('.');
    ip = QString::fromLatin1(plain.substr(0, dot));
    fp = dot == std::string::npos ? QString() : QString::fromLatin1(plain.substr(dot + 1));
    if (ip == QLatin1String("0"))
        ip.clear();
    if (fp.size() < decimals)
        fp += QString(decimals - int(fp.size()), QLatin1Char('0'));
}

int Width(const Model &m, int body)
{
    return (m.sign == Sign::Pr ? 2 : 1) + body + (m.hasCur ? m.curWidth : 0);
}

// Sign, currency and the padding of a laid-out value.
QString Assemble(const Model &m, bool neg, const QString &body, int width)
{
    QString pre, post;
    switch (m.sign) {
    case Sign::Default: pre = neg ? QStringLiteral("-") : QString(); break;
    case Sign::Lead: pre = neg ? QStringLiteral("-") : QStringLiteral("+"); break;
    case Sign::Trail: post = neg ? QStringLiteral("-") : QStringLiteral("+"); break;
    case Sign::Mi: post = neg ? QStringLiteral("-") : m.fm ? QString() : QStringLiteral(" "); break;
    case Sign::Pr:
        if (neg) {
            pre = QStringLiteral("<");
            post = QStringLiteral(">");
        } else if (!m.fm) {
            post = QStringLiteral(" ");
        }
        break;
    }
    const QString cur = m.hasCur ? m.cur : QString();
    QString s = m.curLead ? pre + cur + body + post : pre + body + cur + post;
    if (!m.fm && s.size() < width)
        s.prepend(QString(width - int(s.size()), QLatin1Char(' ')));
    return s;
}

QString FormatFixed(const Decimal &d, const Model &m)
{
    const int decimals = int(m.fracMask.size());
    const int width = Width(m, int(m.intMask.size() + (m.point ? 1 : 0) + decimals));
    Decimal a = d;
    a.coef = dec::Abs(a.coef);
    a.exp += m.scale;
    dec::RoundAt(a, -decimals, true);
    QString ip, fp;
    Split(a, decimals, ip, fp);
    const int positions = IntPositions(m);
    if (ip.size() > positions)
        return Hashes(width);
    const bool intZero = ip.isEmpty();
    // A zero value, or one without decimals, still shows its integer digit.
    if (intZero && positions > 0 && !m.blankZero && (d.coef == 0 || decimals == 0))
        ip = QStringLiteral("0");
    const int firstZero = m.blankZero && intZero ? -1 : int(m.intMask.indexOf(QLatin1Char('0')));
    QString core(m.intMask.size(), QLatin1Char(' '));
    int di = int(ip.size()) - 1, lead = int(m.intMask.size());
    for (int k = int(m.intMask.size()) - 1; k >= 0; --k) {
        const QChar c = m.intMask[k];
        const bool digit = c == QLatin1Char('9') || c == QLatin1Char('0');
        if (digit && di >= 0)
            core[k] = ip[di--];
        else if (digit && firstZero >= 0 && k >= firstZero)
            core[k] = QLatin1Char('0');
        else if (!digit && (di >= 0 || (firstZero >= 0 && k > firstZero)))
            core[k] = c;
        else
            continue;
        lead = k;
    }
    core = core.mid(lead);
    if (m.point) {
        if (m.fm) {
            // FM drops the trailing zeros of 9 positions; the decimal character stays.
            int keep = decimals;
            while (keep > 0 && m.fracMask[keep - 1] == QLatin1Char('9') && fp[keep - 1] == QLatin1Char('0'))
                --keep;
            fp.truncate(keep);
        }
        core += m.pointChar + fp;
    }
    if (core.isEmpty() && m.fm)
        return {};
    return Assemble(m, d.coef < 0, core, width);
}

QString ExponentText(int e)
{
    const int a = e < 0 ? -e : e;
    return QStringLiteral("E") + QLatin1Char(e < 0 ? '-' : '+') + (a < 10 ? QStringLiteral("0") : QString()) + QString::number(a);
}

QString FormatSci(const Decimal &d, const Model &m)
{
    const int decimals = int(m.fracMask.size());
    const int width = Width(m, int(m.intMask.size() + (m.point ? 1 : 0) + decimals + 4));
    Decimal a = d;
    a.coef = dec::Abs(a.coef);
    int e10 = 0;
    if (a.coef != 0) {
        dec::Normalize(a);
        e10 = dec::Digits(a.coef) + a.exp - 1;
        a.exp -= e10;
        dec::RoundAt(a, -decimals, true);
        if (dec::Digits(a.coef) + a.exp > 1) { // rounded up to 10
            ++e10;
            a.exp -= 1;
            dec::RoundAt(a, -decimals, true);
        }
    }
    QString ip, fp;
    Split(a, decimals, ip, fp);
    if (ip.isEmpty())
        ip = QStringLiteral("0");
    QString body = ip;
    if (m.point)
        body += m.pointChar + fp;
    body += ExponentText(e10);
    return Assemble(m, d.coef < 0, body, width);
}

QString FormatHex(const Decimal &d, const Model &m)
{
    const int width = m.hexDigits + 1;
    Decimal a = d;
    dec::RoundAt(a, 0, true);
    dec::Normalize(a);
    if (a.coef < 0 || dec::Digits(a.coef) + a.exp > dec::kMaxDigits)
        return Hashes(width);
    dec::u128 v = dec::u128(a.coef * dec::Pow10(a.exp));
    static const char kDigits[] = "0123456789ABCDEF";
    QString hex;
    do {
        const int h = int(uint64_t(v) & 15);
        hex.prepend(QLatin1Char(kDigits[h]));
        v >>= 4;
    } while (v != 0);
    if (m.lower)
        hex = hex.toLower();
    if (hex.size() > m.hexDigits)
        return Hashes(width);
    if (m.hexZero)
        hex.prepend(QString(m.hexDigits - int(hex.size()), QLatin1Char('0')));
    if (!m.fm)
        hex.prepend(QString(width - int(hex.size()), QLatin1Char(' ')));
    return hex;
}

const struct
{
    int value;
    const char *text;
} kRoman[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
              {40, "XL"},  {10, "X"},    {9, "IX"},  {5, "V"},    {4, "IV"},   {1, "I"}};

QString FormatRoman(const Decimal &d, const Model &m)
{
    constexpr int kWidth = 15;
    Decimal a = d;
    dec::RoundAt(a, 0, true);
    dec::Normalize(a);
    if (a.coef <= 0 || dec::Digits(a.coef) + a.exp > 4)
        return Hashes(kWidth);
    int v = int(a.coef * dec::Pow10(a.exp));
    if (v > 3999)
        return Hashes(kWidth);
    QString s;
    for (const auto &r : kRoman)
        for (; v >= r.value; v -= r.value)
            s += QLatin1String(r.text);
    if (m.lower)
        s = s.toLower();
    if (!m.fm)
        s.prepend(QString(kWidth - int(s.size()), QLatin1Char(' ')));
    return s;
}

// TM: the fewest characters, in scientific notation (TME, or past 64 characters).
QString FormatText(Decimal d, bool sci, QChar point)
{
    dec::Normalize(d);
    if (d.coef == 0)
        return sci ? QStringLiteral("0E+00") : QStringLiteral("0");
    QString digits;
    for (dec::i128 v = dec::Abs(d.coef); v != 0; v /= 10)
        digits.prepend(QLatin1Char(char('0' + int(v % 10))));
    const int n = int(digits.size()), lead = n + d.exp;
    QString s;
    if (!sci) {
        if (d.exp >= 0)
            s = digits + QString(d.exp, QLatin1Char('0'));
        else if (lead > 0)
            s = digits.left(lead) + point + digits.mid(lead);
        else
            s = point + QString(-lead, QLatin1Char('0')) + digits;
        if (s.size() > 64)
            s.clear();
    }
    if (s.isEmpty()) {
        s = digits.left(1);
        if (n > 1)
            s += point + digits.mid(1);
        s += ExponentText(lead - 1);
    }
    return d.coef < 0 ? QLatin1Char('-') + s : s;
}

int ParseRoman(const QString &text, Decimal &out)
{
    // Read greedily, then accept only the numeral's one canonical spelling.
    const QString u = text.toUpper();
    int i = 0, v = 0;
    for (const auto &r : kRoman)
        while (v < 4000 && u.mid(i, int(qstrlen(r.text))) == QLatin1String(r.text)) {
            v += r.value;
            i += int(qstrlen(r.text));
        }
    if (i != u.size() || v == 0 || v > 3999)
        return 1722;
    Model m;
    m.fm = true;
    out = Decimal{v, 0};
    return FormatRoman(out, m) == u ? 0 : 1722;
}

} // namespace

QString IsoCurrencyOf(const QString &territory)
{
    static const struct
    {
        const char *territory, *symbol;
    } kIso[] = {{"AMERICA", "USD"}, {"UNITED KINGDOM", "GBP"}, {"GERMANY", "EUR"}, {"FRANCE", "EUR"}, {"AUSTRIA", "EUR"},
                {"ITALY", "EUR"},   {"SPAIN", "EUR"},          {"SWITZERLAND", "CHF"}, {"JAPAN", "JPY"}};
    const QString t = territory.trimmed().toUpper();
    for (const auto &e : kIso)
        if (t == QLatin1String(e.territory))
            return QLatin1String(e.symbol);
    return t.size() == 3 ? t : QStringLiteral("USD");
}

bool Format(const Decimal &d, const QString &model, const Nls &nls, QString &out)
{
    Model m;
    if (!ReadModel(model, nls, m))
        return false;
    switch (m.kind) {
    case Kind::Fixed: out = FormatFixed(d, m); break;
    case Kind::Sci: out = FormatSci(d, m); break;
    case Kind::Hex: out = FormatHex(d, m); break;
    case Kind::Roman: out = FormatRoman(d, m); break;
    case Kind::Text: out = FormatText(d, false, nls.decimal); break;
    case Kind::TextSci: out = FormatText(d, true, nls.decimal); break;
    }
    return true;
}

int Parse(const QString &text, const QString &model, const Nls &nls, Decimal &out)
{
    Model m;
    if (!ReadModel(model, nls, m))
        return 1481;
    QString s = text.trimmed();
    if (s.isEmpty())
        return 1722;
    auto parsePlain = [&](const QString &t) {
        const QByteArray b = t.toLatin1();
        return dec::Parse(b.constData(), size_t(b.size()), out) ? 0 : 1722;
    };
    switch (m.kind) {
    case Kind::Text:
    case Kind::TextSci:
        if (nls.decimal != QLatin1Char('.')) {
            if (s.contains(QLatin1Char('.')))
                return 1722;
            s.replace(nls.decimal, QLatin1Char('.'));
        }
        return parsePlain(s);
    case Kind::Roman: return ParseRoman(s, out);
    case Kind::Hex: {
        if (s.size() > m.hexDigits)
            return 1722;
        Decimal acc;
        for (QChar c : s) {
            const int h = c.isDigit() ? c.digitValue() : (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')) ? c.toUpper().unicode() - 'A' + 10 : -1;
            if (h < 0)
                return 1722;
            dec::Mul(acc, Decimal{16, 0}, acc);
            dec::Add(acc, Decimal{h, 0}, acc);
        }
        out = acc;
        return 0;
    }
    case Kind::Fixed:
    case Kind::Sci: break;
    }
    bool neg = false;
    auto takeFront = [&](QChar c) {
        if (!s.startsWith(c))
            return false;
        s.remove(0, 1);
        return true;
    };
    auto takeBack = [&](QChar c) {
        if (!s.endsWith(c))
            return false;
        s.chop(1);
        return true;
    };
    switch (m.sign) {
    case Sign::Default:
    case Sign::Lead:
        if (takeFront(QLatin1Char('-')))
            neg = true;
        else
            takeFront(QLatin1Char('+'));
        break;
    case Sign::Trail:
    case Sign::Mi:
        if (takeBack(QLatin1Char('-')))
            neg = true;
        else if (m.sign == Sign::Trail)
            takeBack(QLatin1Char('+'));
        break;
    case Sign::Pr:
        if (s.startsWith(QLatin1Char('<'))) {
            if (!takeBack(QLatin1Char('>')))
                return 1722;
            s.remove(0, 1);
            neg = true;
        }
        break;
    }
    if (m.hasCur) {
        if (m.curLead && s.startsWith(m.cur))
            s.remove(0, m.cur.size());
        else if (!m.curLead && s.endsWith(m.cur))
            s.chop(m.cur.size());
    }
    QString plain;
    int intDigits = 0, fracDigits = 0;
    bool inFrac = false;
    int i = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isDigit() && c.unicode() < 128) {
            plain += c;
            ++(inFrac ? fracDigits : intDigits);
        } else if (!inFrac && !m.groupChar.isNull() && c == m.groupChar && intDigits > 0) {
            continue;
        } else if (!inFrac && m.point && c == m.pointChar) {
            inFrac = true;
            plain += QLatin1Char('.');
        } else {
            break;
        }
    }
    if (m.kind == Kind::Sci && i < s.size() && (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e'))) {
        plain += s.mid(i);
        i = int(s.size());
    }
    if (i != s.size() || intDigits + fracDigits == 0)
        return 1722;
    if (m.kind == Kind::Fixed && (intDigits > IntPositions(m) || fracDigits > m.fracMask.size()))
        return 1722;
    if (const int rc = parsePlain(plain))
        return rc;
    out.exp -= m.scale;
    if (neg)
        out.coef = -out.coef;
    return 0;
}

} // namespace oda::embedded::numfmt
