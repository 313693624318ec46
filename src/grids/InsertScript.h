// INSERT-script export of a table grid: the rows of a data set as a SQL*Plus script of INSERT
// statements (LOBs filled piecewise), the values as Oracle literals that read back unchanged,
// and the two targets, a file written atomically in a chosen encoding and the clipboard.
#pragma once
#include "shell/base/EncodedStreams.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace oda {
class TOraDataSet;
class TOraField;
}

// A foreign key that references the exported table (a row of the referencing-keys query).
struct TInsertScriptRef
{
    QString Owner, Table, Constraint;
};

// One column of the export: the field and whether a value may be written into it.
struct TInsertScriptColumn
{
    oda::TOraField *Field = nullptr;
    int Index = 0;          // position among all columns of the view; names the LOB variable
    bool Insertable = true; // false for read-only columns (views' fixed columns, XML read directly)
};

struct TInsertScriptTable
{
    QString Owner, Table;  // the table the rows come from, as the dictionary spells them
    bool IsTable = true;
    QStringList NlsLines;  // the session settings that make the script's texts read back
    bool Ora816 = true;    // the server knows CURSOR_SHARING
    std::vector<TInsertScriptRef> Refs;
    // "OWNER." for an owner other than the table's own, empty for the table's own schema.
    std::function<QString(const QString &AOwner)> SchemaPrefix;
};

// Thrown when the progress callback asks to stop.
class EInsertScriptCancelled
{
};

class TInsertScriptWriter
{
public:
    using LineSink = std::function<void(const QString &ALine)>;
    // Called after each row with the rows written so far; false stops the export.
    using Progress = std::function<bool(int ARows)>;

    // Writes the whole script: head, one statement (or block) per row from the first, tail.
    // Raises EErrorMessage "Script could not be created because no insertable columns found."
    // when a row has no column to insert into, EInsertScriptCancelled when Progress says stop.
    static void Write(const TInsertScriptTable &ATable, oda::TOraDataSet &ADataSet,
                      const std::vector<TInsertScriptColumn> &AColumns, const LineSink &ASink,
                      const Progress &AProgress = {});

    static QStringList Head(const TInsertScriptTable &ATable);
    static QStringList Tail(const TInsertScriptTable &ATable);
    // The lines of one row, the data set on that row.
    static void Row(const TInsertScriptTable &ATable, const std::vector<TInsertScriptColumn> &AColumns,
                    const LineSink &ASink);
};

// A text as one Oracle string literal that reads back as the same text: quotes doubled, "&"
// and control characters (line breaks included) written as chr() so that the literal stays on
// one line and SQL*Plus sees no substitution variable.
QString InsertScriptStringLiteral(const QString &AText);
// A number without grouping and with "." as decimal separator.
QString InsertScriptNumberLiteral(const QVariant &AValue);
// The literal of a non-LOB value of the field.
QString InsertScriptValueLiteral(const oda::TOraField &AField, const QVariant &AValue);
// The writeappend lines of a LOB's content into the variable: BLOB in 50-byte pieces, CLOB in
// pieces of at most 50 characters (never splitting a surrogate pair) as UTF-8 bytes.
QStringList InsertScriptBlobPieces(const QString &AVariable, const QByteArray &ABytes);
QStringList InsertScriptClobPieces(const QString &AVariable, const QString &AText);

// The encoding by the save dialog's index (0 Default, 1 ASCII, 2 Unicode, 3 Big Endian Unicode,
// 4 UTF-8, 5 UTF-7; any other index is 0).
TTextEncoding InsertScriptEncoding(int AIndex);
QStringList InsertScriptEncodingNames();

// A script file written in an encoding: nothing reaches the named file until Commit, and a
// character the encoding cannot hold stops the writing with an error naming it.
class TInsertScriptFile
{
public:
    TInsertScriptFile(const QString &AFileName, TTextEncoding AEncoding);
    ~TInsertScriptFile();
    void WriteLine(const QString &ALine);
    // Replaces the file with what was written; raises EErrorMessage on failure.
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class TfraDbSmartGrid;
// The frame's "Create INSERT Script" command: tag 0 into a file chosen in the save dialog, tag 1
// onto the clipboard. Raises the silent abort when the user cancels.
void CreateInsertScript(TfraDbSmartGrid &AFrame, int ATag);
