// The driver interface below the data-access layer. One driver per kind of server: the embedded
// Oracle-dialect database and the Oracle client library. The layer (TOraSession, TOraQuery, ...)
// does everything that is the same for every server; a driver only talks to its server.
//
// Threads: a connection and its statements are used by one thread at a time (the layer runs a
// non-blocking statement on its worker and refuses other calls meanwhile); only
// IConnection::breakExecution may be called from another thread at any time.
// Failures are thrown as oda::EOraError with Oracle codes and the error offset.
#pragma once
#include "platform/oda/OraError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace oda {

// The server's data types as a result column or a bind can carry them.
enum class OraType {
    Unknown,
    Varchar2, NVarchar2, Char, NChar,
    Number, BinaryFloat, BinaryDouble,
    Date, Timestamp, TimestampTZ, TimestampLTZ, IntervalYM, IntervalDS,
    Raw, LongRaw, Long,
    Clob, NClob, Blob, BFile,
    RowId, URowId,
    XmlType, Object, Cursor,
};

// What a statement is, from its first words (also decided by the layer's own parser).
enum class StatementKind { Unknown, Select, Insert, Update, Delete, Merge, PlSqlBlock, Call, Ddl, Transaction, Session, Other };

// One result column as the server describes it.
struct ColumnDesc
{
    QString name;
    OraType type = OraType::Unknown;
    QString typeName;      // the server's type name: "VARCHAR2", "NUMBER", "SYS.XMLTYPE", ...
    int dataSize = 0;      // bytes (VARCHAR2, RAW, CHAR)
    int charLength = 0;    // characters, 0 when not a character type
    bool charSemantics = false;
    int precision = 0;     // NUMBER precision, 0 when not given
    int scale = 0;         // NUMBER scale; -127 when the scale is not given (Oracle's "float" NUMBER)
    bool nullable = true;
    // Where the column comes from when the statement names a table column; empty otherwise.
    QString originOwner, originTable, originColumn;
};

enum class ParamDirection { In, Out, InOut };
// Xml: an XMLTYPE value, carried as its XML text.
enum class ParamType { Unknown, String, WideString, Integer, Float, Date, DateTime, Timestamp, Clob, Blob, Raw, Cursor, Xml };

// A bind parameter handed to the driver. Names are as written after ':' (no colon; quoted names
// without their quotes, letter case as written); the driver matches them without regard to case
// except for quoted names. A NULL value is a null QVariant.
struct BindParam
{
    QString name;
    ParamDirection direction = ParamDirection::In;
    ParamType type = ParamType::Unknown;
    QVariant value;
    int size = 0; // the largest value an out parameter may receive, 0 for the type's default
};

// A LOB value fetched without its content: the content is read only when asked for.
class ILobLocator
{
public:
    virtual ~ILobLocator() = default;
    virtual qint64 length() = 0;            // characters for CLOB, bytes for BLOB
    virtual QByteArray readBytes() = 0;     // BLOB content
    virtual QString readText() = 0;         // CLOB content
};
using LobLocatorPtr = std::shared_ptr<ILobLocator>;

// Values travel as QVariant: null QVariant for NULL, qlonglong or double or QString (numbers
// that fit neither) for NUMBER, QString for characters and ROWID, QByteArray for RAW,
// QDateTime for DATE, TOraTimeStamp for the TIMESTAMP types, LobLocatorPtr for LOBs fetched deferred,
// CursorPtr for REF CURSOR out parameters and CURSOR columns, QString (the XML text) for
// XMLTYPE and the server's text form for other object types.
// A CURSOR column (a CURSOR expression, a function returning a REF CURSOR) is described as
// OraType::Cursor with the type name "REF CURSOR"; each row's cell holds its own CursorPtr (null
// for a NULL cursor), which the caller fetches with describe() and fetch() after the row moved on.

// Rows of a fetch: row-major, columns() values per row.
struct RowBlock
{
    int columnCount = 0;
    std::vector<QVariant> values;
    int rowCount() const { return columnCount ? int(values.size() / size_t(columnCount)) : 0; }
    const QVariant &at(int row, int col) const { return values[size_t(row) * size_t(columnCount) + size_t(col)]; }
};

// One fetched cell as the server holds it, for a caller that fills buffers of its own (a client
// library's define buffers) and needs no QVariant per cell. Valid only during the call.
struct RawCell
{
    enum Kind : unsigned char { Null, Integer, Double, Text, Bytes, Variant };
    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    const char *data = nullptr;    // Text (UTF-8) and Bytes
    int size = 0;
    const QVariant *value = nullptr; // Variant: any value without a raw form
};

class IRawRowSink
{
public:
    virtual ~IRawRowSink() = default;
    virtual void cell(int row, int column, const RawCell &value) = 0;
};

class IStatement
{
public:
    virtual ~IStatement() = default;

    // Parses the statement without running it: EOraError with the offset on a syntax error.
    // The text is the one to run (macros already expanded by the layer); binds stay as ':name'.
    virtual void prepare(const QString &sql) = 0;
    virtual StatementKind kind() const = 0;
    // Names of the bind parameters in order of first appearance (what the server would bind).
    virtual QStringList bindNames() const = 0;

    // Runs the statement. Out and in/out parameters get their values back in params.
    // A query is open afterwards and ready for fetch().
    virtual void execute(std::vector<BindParam> &params) = 0;
    // Describes a query's result columns without fetching (after prepare or execute).
    virtual std::vector<ColumnDesc> describe() = 0;
    // Appends up to maxRows rows to out; returns the number appended, 0 at the end.
    virtual int fetch(RowBlock &out, int maxRows) = 0;
    // The same rows cell by cell into sink. Cells come as Variant unless the driver has a raw form;
    // a DATE may come as its text "YYYY-MM-DD HH:MM:SS".
    virtual int fetchRaw(IRawRowSink &sink, int maxRows)
    {
        RowBlock b;
        const int n = fetch(b, maxRows);
        RawCell c;
        c.kind = RawCell::Variant;
        for (int r = 0; r < n; ++r)
            for (int col = 0; col < b.columnCount; ++col) {
                c.value = &b.at(r, col);
                sink.cell(r, col, c);
            }
        return n;
    }
    // Rows processed by the last DML (or fetched so far by a query).
    virtual qint64 rowsAffected() const = 0;
    // Ends an open query (further fetches return 0).
    virtual void close() = 0;
    // Text of a warning the last execute raised without failing (e.g. ORA-24344), 0 if none.
    virtual int warningCode() const { return 0; }
};

// A REF CURSOR value: a query the server has opened, ready for describe() and fetch() (its
// execute() is never called). It may outlive the statement that returned it, not its connection.
using CursorPtr = std::shared_ptr<IStatement>;

// How to log on.
enum class ConnectMode { Normal, SysOper, SysDba, SysAsm, SysBackup, SysDg, SysKm };

// Transparent application failover, as the client library reports it.
enum class FailoverEvent { Begin, End, Abort, Reauth, Error };

struct ConnectParams
{
    QString server;      // TNS alias, connect descriptor, "host:port:sid" (Direct) or embedded database name
    QString userName;
    QString password;
    ConnectMode mode = ConnectMode::Normal;
    bool direct = false;
    int ipVersion = 4;   // 4 or 6 (Direct)
    QString charset;
    bool useUnicode = true;
    int statementCacheSize = 0;
    QString homePath;    // the Oracle home (client library) for the OCI driver
    // When set, the driver reports failovers of the server here, on the thread of the call that
    // met it; after Error, true asks the client library to try again.
    std::function<bool(FailoverEvent)> onFailover;
};

// What a logon reported besides success.
struct LogonInfo
{
    int warningCode = 0;      // 28002: the password will expire soon (logon succeeded)
    QString warningMessage;
};

class IConnection
{
public:
    virtual ~IConnection() = default;
    virtual std::unique_ptr<IStatement> createStatement() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Thread-safe: makes the statement running on this connection stop with ORA-01013.
    virtual void breakExecution() = 0;
    virtual QString serverVersion() const = 0;      // e.g. "12.2.0.1.0"
    virtual QString serverVersionBanner() const = 0; // e.g. "Oracle Database 12c ... Release 12.2.0.1.0"
    virtual LogonInfo logonInfo() const = 0;
    // Changes the logged-on user's password.
    virtual void changePassword(const QString &oldPassword, const QString &newPassword) = 0;
    // False once the driver knows the connection is gone.
    virtual bool isAlive() const = 0;
};

class IDriver
{
public:
    virtual ~IDriver() = default;
    virtual QString name() const = 0;
    // Logs on; EOraError 1017, 28000, 28001 (expired: changePasswordAndConnect may follow), ...
    virtual std::unique_ptr<IConnection> connect(const ConnectParams &params) = 0;
    // Logs on with an expired password, setting the new one in the same step (after ORA-28001).
    virtual std::unique_ptr<IConnection> changePasswordAndConnect(const ConnectParams &params,
                                                                  const QString &newPassword) = 0;
    // The databases or services this driver can name without a tnsnames file (the embedded ones).
    virtual QStringList knownServers() const { return {}; }
};

// Drivers register themselves by the kind of Oracle home they serve ("embedded", "oci"). The
// program and the tests call the registration functions of the drivers they link.
void RegisterDriver(const QString &kind, std::function<std::unique_ptr<IDriver>()> factory);
std::unique_ptr<IDriver> CreateDriver(const QString &kind); // nullptr when none is registered

} // namespace oda

Q_DECLARE_METATYPE(oda::LobLocatorPtr)
Q_DECLARE_METATYPE(oda::CursorPtr)
