// The text rules for Oracle names that every layer shares: quoting an identifier as the server
// reads it back, and the items of an ORDER BY list.
#pragma once
#include <QList>
#include <QString>
#include <vector>

// The name, in double quotes when the server would not read it back as written (or when forced);
// a name already in double quotes is returned unchanged, an inner double quote is doubled.
QString QuoteIdentifier(const QString &AName, bool AForce = false);
// Comma- or blank-separated names (an item in double quotes may hold both), each quoted, joined by ",".
QString QuoteIdentifierList(const QString &AText, bool AForce = false);

// One item of an ORDER BY list: the column it names (unquoted names upper-cased, a position
// such as "2" as written; empty for an expression), the direction, and whether it was quoted.
// NULLS FIRST/LAST is kept apart from the name; NLSSORT(col, '...') names col.
struct TOrderByItem
{
    QString Name;
    bool Descending = false;
    bool Quoted = false;
    friend bool operator==(const TOrderByItem &, const TOrderByItem &) = default;
};
std::vector<TOrderByItem> ParseOrderByList(const QString &AText);
// The named items only (expressions left out).
void ParseOrderByList(const QString &AText, QList<TOrderByItem> &AList);
