// SELECT generation of the query builder over a plain description of the diagram and the column
// grid: the Oracle form (comma FROM list, "(+)" marks) and the ANSI form (JOIN ... ON).
#pragma once
#include "querybuilder/QBJoin.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TQBSqlTable
{
    QString Owner;
    QString Name;
    QString Alias;
};

struct TQBSqlPair
{
    QString MasterColumn;
    QString DetailColumn;
};

struct TQBSqlJoin
{
    int Master = -1; // index into the tables
    int Detail = -1;
    TJoinType Type = jtInnerJoin;
    QList<TQBSqlPair> Pairs;
};

// One grid row: a column of a table window with its settings.
struct TQBSqlRow
{
    int Table = -1;
    QString Column; // or "*"
    bool Selected = true;
    QString Aggregation; // "AVG(", "MAX(", "MIN(", "SUM(", "COUNT(" or empty
    QString ColumnAlias;
    QString Where;  // text after the column, e.g. "> 10"
    QString Sort;   // "ASC", "DESC" or empty
    QString Having; // text after the aggregate
};

struct TQBSqlInput
{
    std::vector<TQBSqlTable> Tables; // in placing order
    std::vector<TQBSqlJoin> Joins;   // in the diagram's order
    std::vector<TQBSqlRow> Rows;     // in grid order
    bool ExpandSelectList = false;
    // Empty for the session user's objects, else the quoted owner and ".".
    std::function<QString(const QString &AOwner)> SchemaPrefix;
};

// The statement as lines; EErrorMessage for a grid that gives no valid statement.
QStringList GenerateOracleSql(const TQBSqlInput &AInput);
QStringList GenerateAnsiSql(const TQBSqlInput &AInput);
