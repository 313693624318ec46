#include "shell/base/OracleNames.h"

#include "platform/oda/OraTokenizer.h"

#include <QStringList>
#include <algorithm>

namespace {

bool isReservedForQuoting(const QString &upper)
{
    static const QStringList words = {
        QStringLiteral("ACCESS"),   QStringLiteral("ALL"),       QStringLiteral("COLUMN"),  QStringLiteral("COMMENT"),
        QStringLiteral("CREATE"),   QStringLiteral("DATE"),      QStringLiteral("DEFAULT"), QStringLiteral("DESC"),
        QStringLiteral("FILE"),     QStringLiteral("FROM"),      QStringLiteral("GROUP"),   QStringLiteral("IN"),
        QStringLiteral("INDEX"),    QStringLiteral("MODIFY"),    QStringLiteral("NUMBER"),  QStringLiteral("ORDER"),
        QStringLiteral("RESOURCE"), QStringLiteral("ROW"),       QStringLiteral("SESSION"), QStringLiteral("SIZE"),
        QStringLiteral("TABLE"),    QStringLiteral("TEMPORARY"), QStringLiteral("TO")};
    // The server's own reserved words too: an unquoted LEVEL or USER column would not parse.
    return words.contains(upper) || oda::IsReservedWord(upper);
}

} // namespace

QString QuoteIdentifier(const QString &AName, bool AForce)
{
    // Decided by the name's own text: a name that merely looks quoted ("Q") is another name than Q.
    bool needed = AForce;
    if (!needed && !AName.isEmpty()) {
        const QChar first = AName.front();
        needed = !(first >= QLatin1Char('A') && first <= QLatin1Char('Z'));
        for (const QChar c : AName) {
            if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                  || c == QLatin1Char('_')))
                needed = true;
        }
        needed = needed || isReservedForQuoting(AName.toUpper());
    }
    if (!needed)
        return AName;
    QString inner = AName;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString QuoteIdentifierList(const QString &AText, bool AForce)
{
    // Comma-text rules: items separated by commas or blanks; "..." may hold both, "" is one quote.
    QStringList items;
    const qsizetype n = AText.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && AText[i].unicode() <= ' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (AText[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (AText[i] == QLatin1Char('"')) {
                    if (i + 1 < n && AText[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += AText[i++];
            }
        } else {
            while (i < n && AText[i] != QLatin1Char(',') && AText[i].unicode() > ' ')
                item += AText[i++];
        }
        items << item;
        skipBlanks();
        if (i < n && AText[i] == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            if (i >= n)
                items << QString();
        }
    }
    for (QString &item : items)
        item = QuoteIdentifier(item, AForce);
    return items.join(QLatin1Char(','));
}

std::vector<TOrderByItem> ParseOrderByList(const QString &AText)
{
    using oda::Token;
    using oda::TokenKind;
    oda::TokenizerOptions opts;
    opts.keepComments = false;
    const std::vector<Token> toks = oda::Tokenize(AText, opts);
    auto word = [&](const Token &t, const char *w) {
        return t.kind == TokenKind::Identifier &&
               oda::TokenText(AText, t).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto symbol = [&](const Token &t, QChar c) {
        return t.kind == TokenKind::Symbol && t.len == 1 && AText.at(t.pos) == c;
    };

    // A (possibly qualified) name or a position; empty for anything else.
    auto nameOf = [&](size_t b, size_t e, TOrderByItem &it) {
        if (b >= e)
            return;
        if (e - b == 1 && toks[b].kind == TokenKind::Number) {
            it.Name = oda::TokenText(AText, toks[b]).toString();
            return;
        }
        for (size_t i = b; i < e; ++i) {
            const bool namePos = (i - b) % 2 == 0;
            const Token &t = toks[i];
            if (namePos ? !(t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier)
                        : !symbol(t, QLatin1Char('.')))
                return;
        }
        if ((e - b) % 2 == 0)
            return;
        it.Name = oda::IdentifierValue(AText, toks[e - 1]);
        it.Quoted = toks[e - 1].kind == TokenKind::QuotedIdentifier;
    };

    std::vector<TOrderByItem> out;
    size_t i = 0;
    while (i < toks.size()) {
        // The item runs to the next comma outside parentheses.
        size_t e = i;
        int depth = 0;
        for (; e < toks.size(); ++e) {
            if (symbol(toks[e], QLatin1Char('(')))
                ++depth;
            else if (symbol(toks[e], QLatin1Char(')')))
                depth = std::max(0, depth - 1);
            else if (depth == 0 && symbol(toks[e], QLatin1Char(',')))
                break;
        }
        size_t b = i;
        i = e + 1;
        TOrderByItem it;
        if (e - b >= 2 && word(toks[e - 2], "NULLS") && (word(toks[e - 1], "FIRST") || word(toks[e - 1], "LAST")))
            e -= 2;
        if (e > b && (word(toks[e - 1], "ASC") || word(toks[e - 1], "DESC"))) {
            it.Descending = word(toks[e - 1], "DESC");
            --e;
        }
        // NLSSORT(col, 'NLS_SORT=...') sorts by col.
        if (e - b >= 3 && word(toks[b], "NLSSORT") && symbol(toks[b + 1], QLatin1Char('(')) &&
            symbol(toks[e - 1], QLatin1Char(')'))) {
            size_t ae = b + 2;
            int d = 0;
            for (; ae < e - 1; ++ae) {
                if (symbol(toks[ae], QLatin1Char('(')))
                    ++d;
                else if (symbol(toks[ae], QLatin1Char(')')))
                    --d;
                else if (d == 0 && symbol(toks[ae], QLatin1Char(',')))
                    break;
            }
            nameOf(b + 2, ae, it);
        } else {
            nameOf(b, e, it);
        }
        if (b < e || it.Descending)
            out.push_back(it);
    }
    return out;
}

void ParseOrderByList(const QString &AText, QList<TOrderByItem> &AList)
{
    AList.clear();
    for (const TOrderByItem &it : ParseOrderByList(AText))
        if (!it.Name.isEmpty())
            AList.append(it);
}

