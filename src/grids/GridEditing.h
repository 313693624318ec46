// Editing rules of the table grid frame: the values a new row takes from the columns' defaults,
// and the query that commits each posted row on its own when AutoCommit is on.
#pragma once
#include "platform/oda/OraQuery.h"

#include <QString>
#include <QStringList>
#include <functional>

// A column default as the dictionary holds it: one expression, nothing after it.
bool IsSingleDefaultExpression(const QString &ADefault);

// Fills the fields of the data set's new row from the column defaults of OWNER.TABLE. The server
// evaluates each default from the dictionary's text ("SELECT <default> FROM DUAL"); identity and
// read-only columns get none. A default that fails leaves its cell empty; AOnFailure receives the
// column and the reason. A failing dictionary query raises.
void ApplyColumnDefaults(oda::TOraDataSet &ADataSet, const QString &AOwner, const QString &ATable,
                         const std::function<void(const QString &AColumn, const QString &AReason)> &AOnFailure);

// The grid frame's rows: with AutoCommit on, a posted or deleted row is committed on its own. When
// the session holds other uncommitted work the row stays in that transaction (committing would
// commit the other work too) and the status bar says so. A failed write is undone back to where
// the row's statements began; the data set stays in edit state with the typed values.
class TGridContentsQuery : public oda::TSmartQuery
{
    Q_OBJECT
public:
    using TSmartQuery::TSmartQuery;
    // Called when a row was not committed because of other pending work.
    std::function<void(const QString &AMessage)> OnNotCommitted;
    // Whether the session holds uncommitted work; the server is asked by default.
    std::function<bool()> SessionInTransaction;

protected:
    void InternalPost(bool inserting) override;
    void InternalDelete() override;

private:
    void Write(const std::function<void()> &AWrite);
};
