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

namespace oda {
class TOraField;
}

// The largest file "Load from file ..." takes into a LOB, in bytes (setting "Max LOB File MB" of
// form "Shared", section "Data Contents"; 256 MB by default).
qint64 MaxLobFileBytes();
// Whether a field holds text (CLOB, NCLOB, LONG, XML) rather than bytes.
bool IsTextLobField(const oda::TOraField &AField);
// Puts the row into edit state when needed and loads the file into the field: bytes as they are,
// text by its byte-order mark (UTF-8 without one). A file larger than AMaxBytes is refused before
// it is read.
void LoadLobFromFile(oda::TOraField &AField, const QString &AFileName, qint64 AMaxBytes);
// Writes the field to the file: bytes as they are, text as UTF-8. The file is replaced whole or
// not at all.
void SaveLobToFile(const oda::TOraField &AField, const QString &AFileName);
// Puts the row into edit state when needed and sets the field to NULL.
void SetFieldNull(oda::TOraField &AField);

// Before a generated INSERT or UPDATE runs: the LOB parameters of the new values become
// input/output, so that the statement's LOB locators come back for the content to be written.
// Parameters of old values (named "OLD_...") stay input.
void MakeLobParamsInOut(oda::StatementKind AKind, std::vector<oda::BindParam> &AParams);
