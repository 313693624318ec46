// A stand-in Oracle client library for tests: it exports the OCI entry points the driver uses,
// with their documented behaviour, and answers them from the embedded database. A test fixture
// only; never installed with the program. It also exports a few VornStandIn* controls for tests.
#include "platform/oda/OdaDriver.h"
#include "platform/oda/OraSqlParser.h"
#include "platform/oda/OraTimeStamp.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/drivers/oci/OciApi.h"
#include "platform/oda/drivers/oci/OciValues.h"

#include <QThread>
#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using namespace oda;
using namespace oda::oci;

namespace {

// Counts the Obj instances alive: the constructor adds one and the destructor takes it off. Binds,
// defines, descriptors and XML documents count as well as handles, so a test can read from
// VornStandInLiveHandles whether the client gave everything back.
std::atomic<int> g_live{0};
// Counts the environments created. Freeing one does not lower it, so it tells how often the client
// made an environment, not how many exist.
std::atomic<int> g_envs{0};
// The mode word of the latest OCISessionBegin or OCIPasswordChange that got past its handle
// checks, stored before the attempt, so it is set even when the logon fails.
std::atomic<ub4> g_lastMode{0};
// Guards g_lastServer, g_objectColumn and g_objectType, which are not atomic and may be set by a
// test while a client thread reads them. The numeric settings are atomics and need no lock.
QMutex g_mutex;
// The connect identifier as the client passed it, before DatabaseOf takes it apart. It is kept
// even when the attach then fails.
QByteArray g_lastServer;
// A result column the describe reports as of a user-defined object type, as a server does for an
// ADT column: the embedded database has no such types itself.
QString g_objectColumn;
QByteArray g_objectType;

// Handle types and descriptor types are two number ranges that overlap. Adding this base to
// descriptor types lets both share the field Obj::kind without a descriptor passing for a handle.
constexpr ub4 kDescriptorBase = 1000;

// The base of whatever the client holds as an opaque pointer. A pointer must be turned into Obj *
// before it is handed out, because As and the free functions cast the incoming void * straight to
// Obj * to read kind. The virtual destructor lets the free functions delete through this base.
struct Obj
{
    explicit Obj(ub4 k) : kind(k) { ++g_live; }
    virtual ~Obj() { --g_live; }
    ub4 kind;
};

struct Env : Obj
{
    Env() : Obj(OCI_HTYPE_ENV) {}
    bool utf8 = true;
};

// Holds a single error record. SetError overwrites it and a successful call does not clear it, so
// it has meaning only after a call that reported an error or information.
struct Err : Obj
{
    Err() : Obj(OCI_HTYPE_ERROR) {}
    int code = 0;
    QByteArray message;
};

// Attaching stores just the database name and a flag. The connection itself is opened by
// OCISessionBegin and belongs to Sess. The failover member is a copy of the client's callback and
// context.
struct Srv : Obj
{
    Srv() : Obj(OCI_HTYPE_SERVER) {}
    QString database;
    bool attached = false;
    OCIFocbkStruct failover{nullptr, nullptr};
};

// A failover the next statement execute meets: how many times the new server fails before it
// takes over (each ERROR asks the callback), and whether the session is authenticated again.
std::atomic<int> g_failoverErrors{-1};
std::atomic<bool> g_failoverReauth{false};
// A slow server: every prepare, execute (a describe too) and fetch waits this long first.
std::atomic<int> g_callDelayMs{0};
// Sleeps in the calling thread, as a blocking network call would. Zero or a negative value means
// no wait.
void ServerDelay()
{
    if (const int ms = g_callDelayMs.load(); ms > 0)
        QThread::msleep(ulong(ms));
}

// Owns the database connection. conn is null before a logon, after OCISessionEnd and after a
// failover that was given up; ConnOf answers all three with error 1012.
struct Sess : Obj
{
    Sess() : Obj(OCI_HTYPE_SESSION) {}
    QString user, password;
    std::unique_ptr<IConnection> conn;
};

// Ties a server and a session together through plain pointers that it does not own, so the client
// must keep both handles alive for as long as it uses this context.
struct Svc : Obj
{
    Svc() : Obj(OCI_HTYPE_SVCCTX) {}
    Srv *srv = nullptr;
    Sess *sess = nullptr;
};

// Remembers the caller's addresses, not the values behind them. They are read when the statement
// executes and written after it, so the buffers must stay valid until then. A pos of 0 means that
// the bind was made by name.
struct Bnd : Obj
{
    Bnd() : Obj(OCI_HTYPE_BIND) {}
    QString name;
    ub4 pos = 0;
    void *value = nullptr;
    sb4 size = 0;
    ub2 dty = 0;
    sb2 *ind = nullptr;
    ub2 *alen = nullptr;
    ub2 *rcode = nullptr;
    ub1 form = SQLCS_IMPLICIT;
    void **objects = nullptr;    // OCIBindObject: the caller's instance and indicator pointers
    void **objectInds = nullptr;
};

// Describes the client's array buffer for one column: row r lies at value + r * size, and ind,
// rlen and rcode are indexed by r too. The arrays must have room for as many rows as a fetch asks
// for.
struct Def : Obj
{
    Def() : Obj(OCI_HTYPE_DEFINE) {}
    ub4 pos = 0;
    void *value = nullptr;
    sb4 size = 0;
    ub2 dty = 0;
    sb2 *ind = nullptr;
    ub2 *rlen = nullptr;
    ub2 *rcode = nullptr;
    bool dynamic = false;
    void *ctx = nullptr;
    OCICallbackDefine cb = nullptr;
    void **objects = nullptr;   // OCIDefineObject: the caller's instance and indicator arrays
    void **objectInds = nullptr;
    Svc *svc = nullptr;         // the statement's, for the cursors of a CURSOR column
};

// A column description of its own, made by OCIParamGet. The names are kept here as UTF-8 because
// OCIAttrGet returns pointers into them, which stay valid until the descriptor is freed.
struct Param : Obj
{
    Param() : Obj(kDescriptorBase + OCI_DTYPE_PARAM) {}
    ColumnDesc d;
    QByteArray name, typeName;
};

// Holds its value in one of two ways: loc, a locator whose content is read on demand, or direct, a
// value that came whole. loc is the one used when it is set.
struct Lob : Obj
{
    Lob() : Obj(kDescriptorBase + OCI_DTYPE_LOB) {}
    LobLocatorPtr loc;
    QVariant direct; // a LOB value the embedded database handed over whole
    bool loaded = false;
    QByteArray bytes;
    QString text;
    // Reads the whole content at the first call and keeps it, so that the pieces a client asks for
    // later are cut from memory. Whoever gives the object another value must reset loaded, as
    // WriteDefine and OCILobLocatorAssign do, or the old content would be served again.
    void load(bool character)
    {
        if (loaded)
            return;
        if (loc) {
            if (character)
                text = loc->readText();
            else
                bytes = loc->readBytes();
        } else if (character) {
            text = direct.toString();
        } else {
            bytes = direct.toByteArray();
        }
        loaded = true;
    }
};

// An XMLTYPE instance in the object cache, with its null indicator; the type and XML context.
constexpr ub4 kXmlDoc = 2000, kXmlTypeTdo = 2001, kXmlCtx = 2002;
// The null indicator lives inside the instance because the client is given its address. It is
// therefore gone once the instance is freed.
struct XmlDoc : Obj
{
    XmlDoc() : Obj(kXmlDoc) {}
    QByteArray text;
    sb2 ind = 0;
    bool loaded = false; // made by XmlLoadDom: freed by XmlFreeDocument, not by the object cache
};
struct XmlCtx : Obj
{
    XmlCtx() : Obj(kXmlCtx) {}
};

// One class serves the three TIMESTAMP kinds. The kind keeps them apart, so that OCIDescriptorFree
// can insist on the type the client allocated.
struct Ts : Obj
{
    explicit Ts(ub4 type) : Obj(kDescriptorBase + type) {}
    TOraTimeStamp value;
};

// A descriptor of any of the three TIMESTAMP kinds.
Ts *AnyTs(const void *d)
{
    auto *o = static_cast<Obj *>(const_cast<void *>(d));
    if (!o || (o->kind != kDescriptorBase + OCI_DTYPE_TIMESTAMP && o->kind != kDescriptorBase + OCI_DTYPE_TIMESTAMP_TZ
               && o->kind != kDescriptorBase + OCI_DTYPE_TIMESTAMP_LTZ))
        return nullptr;
    return static_cast<Ts *>(o);
}

// OCIStmtPrepare2 stores the text and its kind, EnsurePrepared creates st, OCIStmtExecute runs it,
// fills desc and opens a query, and OCIStmtFetch2 reads until open turns false. A handle for a
// cursor skips the first two steps and is filled by OpenCursorInto.
struct Stmt : Obj
{
    Stmt() : Obj(OCI_HTYPE_STMT) {}
    Svc *svc = nullptr;
    QString sql;
    QByteArray sqlBytes;
    // Shared, because a cursor arrives as a shared pointer that the value it came in still holds
    // as well.
    std::shared_ptr<IStatement> st;
    bool prepared = false;
    StatementKind kind = StatementKind::Unknown;
    // Binds and defines are held by pointer because their addresses are the handles the client
    // keeps. Growing the vector moves the pointers but leaves the objects in place.
    std::vector<std::unique_ptr<Bnd>> binds;
    std::vector<std::unique_ptr<Def>> defs;
    std::vector<ColumnDesc> desc;
    // Backs the name pointers that OCIStmtGetBindInfo hands out. It is rebuilt on each successful
    // listing, which ends the life of the pointers given out before.
    std::vector<QByteArray> bindNameBytes;
    bool open = false;
    ub4 rowsFetched = 0, rowCount = 0;
    ub2 errorOffset = 0;
};

// Turns an opaque handle into its type, or gives null for a null handle or one of another kind.
// The pointer must point to some live Obj, since kind is read from it before anything is known
// about it.
template <typename T> T *As(const void *h, ub4 kind)
{
    auto *o = static_cast<Obj *>(const_cast<void *>(h));
    if (!o || o->kind != kind)
        return nullptr;
    return static_cast<T *>(o);
}

void SetError(OCIError *e, int code, const QString &message)
{
    // A call without an error handle, or with a handle of another kind, just loses the message;
    // the return code still tells the client.
    if (Err *err = As<Err>(e, OCI_HTYPE_ERROR)) {
        err->code = code;
        err->message = message.toUtf8();
    }
}

// Runs one entry point: embedded errors become the error handle's record.
template <typename F> sword Run(OCIError *e, F &&f, Stmt *stmt = nullptr)
{
    // No exception may leave an extern "C" function, so entry points whose work can throw do it
    // inside f. An EOraError keeps its own code and text, another standard exception becomes error
    // 600, and the value f returns is passed on unchanged.
    try {
        return f();
    } catch (const EOraError &x) {
        if (stmt) {
            const int off = x.ErrorOffset();
            // The database counts the error position in characters while the client expects bytes
            // of the UTF-8 text it sent. In "SELECT é, x" the x has ten characters before it,
            // which makes 11 bytes since é takes two. An offset of zero or less is stored as 0.
            stmt->errorOffset = off > 0 ? ub2(stmt->sql.left(off).toUtf8().size()) : 0;
        }
        SetError(e, x.ErrorCode(), x.Message());
        return OCI_ERROR;
    } catch (const std::exception &x) {
        SetError(e, 600, EOraError::Format(600, QStringLiteral("internal error code, arguments: [%1]").arg(QString::fromUtf8(x.what()))));
        return OCI_ERROR;
    }
}

IDriver &Driver()
{
    // Created at the first use and shared by all sessions; C++ runs the initialiser of a local
    // static once even when threads race for it. The driver is registered before CreateDriver
    // looks it up by name.
    static std::unique_ptr<IDriver> d = [] {
        oda::embedded::RegisterEmbeddedDriver();
        return CreateDriver(QStringLiteral("embedded"));
    }();
    return *d;
}

[[noreturn]] void Throw(int code, const QString &text) { throw EOraError(code, EOraError::Format(code, text)); }

// The one way to a session's connection. It throws when the context, the session or the connection
// is absent, so callers need no check of their own but must run inside Run.
IConnection &ConnOf(Svc *svc)
{
    if (!svc || !svc->sess || !svc->sess->conn)
        Throw(1012, QStringLiteral("not logged on"));
    return *svc->sess->conn;
}

// The database a connect identifier names: an alias, "host:port/name" or a descriptor.
QString DatabaseOf(const QString &link)
{
    // Finds the name inside a descriptor: "(CONNECT_DATA=(SERVICE_NAME=ROUNDTRIP))" gives
    // ROUNDTRIP, and SID works the same way. A descriptor with neither gives an empty string,
    // which OCIServerAttach turns into error 12154.
    static const QRegularExpression desc(QStringLiteral("\\((?:SERVICE_NAME|SID)\\s*=\\s*([^)\\s]+)\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString t = link.trimmed();
    if (t.startsWith(QLatin1Char('('))) {
        const auto m = desc.match(t);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    // The text after the last slash is the name, so "localhost:1521/DEMO" gives DEMO. Without a
    // slash the whole text is taken as an alias.
    const int slash = int(t.lastIndexOf(QLatin1Char('/')));
    return slash >= 0 ? t.mid(slash + 1) : t;
}

// The bits are tested one after another, so the first match decides if several are set. Without a
// known bit the logon is a normal one, which lets other flags be present in the word.
ConnectMode ModeOf(ub4 m)
{
    if (m & OCI_SYSDBA) return ConnectMode::SysDba;
    if (m & OCI_SYSOPER) return ConnectMode::SysOper;
    if (m & OCI_SYSASM) return ConnectMode::SysAsm;
    if (m & OCI_SYSBKP) return ConnectMode::SysBackup;
    if (m & OCI_SYSDGD) return ConnectMode::SysDg;
    if (m & OCI_SYSKMT) return ConnectMode::SysKm;
    return ConnectMode::Normal;
}

// Collects what a connect needs from the two handles behind the context. The server must have been
// attached and the session set on the context; the mode is left for the caller to fill in.
ConnectParams ParamsOf(Svc *svc)
{
    if (!svc || !svc->srv || !svc->srv->attached || !svc->sess)
        Throw(24313, QStringLiteral("user already authenticated or server not attached"));
    ConnectParams p;
    p.server = svc->srv->database;
    p.userName = svc->sess->user;
    p.password = svc->sess->password;
    return p;
}

// The kinds of DDL are not told apart: all of them are reported as CREATE. A kind without a case
// gives 0.
ub2 StmtTypeOf(StatementKind k)
{
    switch (k) {
    case StatementKind::Select: return OCI_STMT_SELECT;
    case StatementKind::Update: return OCI_STMT_UPDATE;
    case StatementKind::Delete: return OCI_STMT_DELETE;
    case StatementKind::Insert: return OCI_STMT_INSERT;
    case StatementKind::Merge: return OCI_STMT_MERGE;
    case StatementKind::PlSqlBlock: return OCI_STMT_BEGIN;
    case StatementKind::Call: return OCI_STMT_CALL;
    case StatementKind::Ddl: return OCI_STMT_CREATE;
    default: return 0;
    }
}

// Maps a column's type to the code and character form that a describe reports. National types
// share the code of their plain counterpart and differ in the form alone: NVarchar2 and Varchar2
// are both SQLT_CHR. A type without a case, Object among them, comes out as SQLT_NTY.
void ExternalType(const ColumnDesc &d, ub2 &dty, ub1 &form)
{
    form = SQLCS_IMPLICIT;
    switch (d.type) {
    case OraType::NVarchar2: form = SQLCS_NCHAR; dty = SQLT_CHR; break;
    case OraType::Varchar2: dty = SQLT_CHR; break;
    case OraType::NChar: form = SQLCS_NCHAR; dty = SQLT_AFC; break;
    case OraType::Char: dty = SQLT_AFC; break;
    case OraType::Number: dty = SQLT_NUM; break;
    case OraType::BinaryFloat: dty = SQLT_IBFLOAT; break;
    case OraType::BinaryDouble: dty = SQLT_IBDOUBLE; break;
    case OraType::Date: dty = SQLT_DAT; break;
    case OraType::Timestamp: dty = SQLT_TIMESTAMP; break;
    case OraType::TimestampTZ: dty = SQLT_TIMESTAMP_TZ; break;
    case OraType::TimestampLTZ: dty = SQLT_TIMESTAMP_LTZ; break;
    case OraType::IntervalYM: dty = SQLT_INTERVAL_YM; break;
    case OraType::IntervalDS: dty = SQLT_INTERVAL_DS; break;
    case OraType::Raw: dty = SQLT_BIN; break;
    case OraType::LongRaw: dty = SQLT_LBI; break;
    case OraType::Long: dty = SQLT_LNG; break;
    case OraType::NClob: form = SQLCS_NCHAR; dty = SQLT_CLOB; break;
    case OraType::Clob: dty = SQLT_CLOB; break;
    case OraType::Blob: dty = SQLT_BLOB; break;
    case OraType::BFile: dty = SQLT_BFILEE; break;
    case OraType::RowId: dty = SQLT_RDD; break;
    case OraType::URowId: dty = SQLT_URID; break;
    case OraType::Cursor: dty = SQLT_RSET; break;
    default: dty = SQLT_NTY; break;
    }
}

// The text form of a value for character buffers. Dates are written to whole seconds, and a LOB
// locator is read in full.
QString TextOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The shortest text that reads back as the same double: 0.1 stays "0.1" and does not grow a
    // tail of binary rounding digits.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.typeId() == qMetaTypeId<LobLocatorPtr>()) {
        const LobLocatorPtr l = v.value<LobLocatorPtr>();
        return l ? l->readText() : QString();
    }
    return v.toString();
}

// Bytes pass through as they are, a locator is read in full, and anything else is converted to
// text and given as UTF-8.
QByteArray BytesOf(const QVariant &v)
{
    if (v.typeId() == qMetaTypeId<LobLocatorPtr>()) {
        const LobLocatorPtr l = v.value<LobLocatorPtr>();
        return l ? l->readBytes() : QByteArray();
    }
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

TOraTimeStamp TimeStampValueOf(const QVariant &v)
{
    // An unreadable value raises error 1858 here, so no invalid timestamp gets into a descriptor
    // that the client would then take apart.
    const TOraTimeStamp t = TimeStampOf(v);
    if (!t.IsValid())
        Throw(1858, QStringLiteral("a non-numeric character was found where a numeric was expected"));
    return t;
}

// Accepts a date with time, a bare date, which becomes the start of that day, or text. Text is
// tried as ISO 8601 first and then with a blank between date and time; if neither reads it, error
// 1858 follows.
QDateTime DateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        Throw(1858, QStringLiteral("a non-numeric character was found where a numeric was expected"));
    return d;
}

// Chooses the encoding by the type of the value. Integers go in directly and a double is refused
// when it does not fit. The rest is encoded from its text, so a 38-digit number that arrives as a
// string does not pass through a double and lose its last digits.
void EncodeNumberOf(const QVariant &v, ub1 *n)
{
    switch (v.typeId()) {
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::Bool:
        EncodeNumber(v.toLongLong(), n);
        return;
    case QMetaType::Double:
        if (!EncodeNumber(v.toDouble(), n))
            Throw(1426, QStringLiteral("numeric overflow"));
        return;
    default:
        if (!EncodeNumber(v.toString(), n))
            Throw(1722, QStringLiteral("invalid number"));
    }
}

// The value of an in bind from the caller's buffer.
QVariant BindValue(const Bnd &b, bool utf8, ParamType &type)
{
    // Only an indicator of -1 means NULL; a bind without an indicator is taken as having a value.
    // In the branches below type is set before the NULL return, so that the database gets a typed
    // NULL.
    const bool null = b.ind && *b.ind == -1;
    const auto *p = static_cast<const char *>(b.value);
    // The actual length counts when the caller gave one, otherwise the full buffer size. Only the
    // character and binary kinds use it.
    const qsizetype len = b.alen ? qsizetype(*b.alen) : qsizetype(b.size);
    switch (b.dty) {
    case SQLT_VNU:
        type = ParamType::Float;
        return null ? QVariant() : NumberVariant(reinterpret_cast<const ub1 *>(p));
    case SQLT_INT: {
        type = ParamType::Integer;
        if (null)
            return {};
        // The buffer size tells the width of the integer: 8 bytes are read as 64 bits, any other
        // size as 32 bits. memcpy is used because the caller's buffer need not be aligned.
        if (b.size == 8) {
            qint64 v;
            std::memcpy(&v, p, 8);
            return QVariant(qlonglong(v));
        }
        qint32 v;
        std::memcpy(&v, p, 4);
        return QVariant(qlonglong(v));
    }
    case SQLT_FLT: case SQLT_BDOUBLE: {
        type = ParamType::Float;
        if (null)
            return {};
        double d;
        std::memcpy(&d, p, 8);
        return QVariant(d);
    }
    case SQLT_DAT:
        type = ParamType::DateTime;
        return null ? QVariant() : QVariant(DecodeDate(reinterpret_cast<const ub1 *>(p)));
    case SQLT_TIMESTAMP: case SQLT_TIMESTAMP_TZ: {
        type = ParamType::Timestamp;
        // The bound buffer holds a pointer to the descriptor, not the timestamp, hence the extra
        // dereference. A pointer that is null or names something else gives NULL.
        Ts *t = AnyTs(*static_cast<void *const *>(b.value));
        return null || !t ? QVariant() : QVariant::fromValue(t->value);
    }
    case SQLT_BIN: case SQLT_LBI:
        type = b.dty == SQLT_LBI ? ParamType::Blob : ParamType::Raw;
        return null ? QVariant() : QVariant(QByteArray(p, len));
    case SQLT_NTY: {
        // An object bind's value is the instance the caller's pointer names, NULL by its indicator.
        type = ParamType::Xml;
        // The instance pointers come from OCIBindObject, a second call after the bind itself.
        // Without it there is nothing to read, so the bind is refused.
        if (!b.objects)
            Throw(932, QStringLiteral("inconsistent datatypes: expected an object bind"));
        const XmlDoc *doc = As<XmlDoc>(*b.objects, kXmlDoc);
        const sb2 *objInd = b.objectInds ? static_cast<const sb2 *>(*b.objectInds) : nullptr;
        if (*b.objects && !doc)
            Throw(22806, QStringLiteral("not an object or REF"));
        if (!doc || (objInd && *objInd == OCI_IND_NULL))
            return {};
        return QVariant(QString::fromUtf8(doc->text));
    }
    default:
        // LONG data goes in as a CLOB. Other text is wide or plain according to the character form
        // that the client set on the bind.
        type = b.dty == SQLT_LNG ? ParamType::Clob : b.form == SQLCS_NCHAR ? ParamType::WideString : ParamType::String;
        if (null)
            return {};
        return QVariant(utf8 ? QString::fromUtf8(p, len) : QString::fromLatin1(p, len));
    }
}

// An object out value: into the instance the caller bound, or into a new one of the object
// cache whose address goes to the caller's pointer (the caller frees it with OCIObjectFree).
void WriteObjectBind(Bnd &b, const QVariant &v)
{
    XmlDoc *doc = As<XmlDoc>(*b.objects, kXmlDoc);
    if (!doc) {
        doc = new XmlDoc;
        *b.objects = static_cast<Obj *>(doc);
    }
    // An instance that the caller supplied is reused, so its former text has to be emptied for a
    // NULL and not just marked by the indicator.
    doc->text = v.isNull() ? QByteArray() : TextOf(v).toUtf8();
    doc->ind = v.isNull() ? OCI_IND_NULL : OCI_IND_NOTNULL;
    // If the caller's indicator slot points somewhere, the value is copied there. If the slot is
    // empty, it is made to point at the instance's own indicator, which lives as long as the
    // instance.
    if (b.objectInds) {
        if (*b.objectInds)
            *static_cast<sb2 *>(*b.objectInds) = doc->ind;
        else
            *b.objectInds = &doc->ind;
    }
}

// Writes an out value into the caller's bind buffer.
void WriteBind(Bnd &b, const QVariant &v, bool utf8)
{
    // Object binds leave first, since their value and indicator are reached through objects and
    // objectInds instead of the plain buffer used below.
    if (b.dty == SQLT_NTY) {
        WriteObjectBind(b, v);
        return;
    }
    if (b.ind)
        *b.ind = v.isNull() ? -1 : 0;
    // For NULL only the indicator changes; the buffer and the length keep what they held.
    if (v.isNull())
        return;
    auto *p = static_cast<char *>(b.value);
    auto put = [&](const QByteArray &data) {
        // Copies what fits and reports the rest. With 30 bytes for a buffer of 20, 20 are copied,
        // alen becomes 20, rcode 1406 and the indicator 30, the full length. The indicator is a
        // signed 16-bit number, so the length is capped at 32767.
        const qsizetype n = std::min<qsizetype>(data.size(), b.size);
        std::memcpy(p, data.constData(), size_t(n));
        if (b.alen)
            *b.alen = ub2(n);
        if (n < data.size()) {
            if (b.rcode)
                *b.rcode = 1406;
            if (b.ind)
                *b.ind = sb2(std::min<qsizetype>(data.size(), 32767));
        }
    };
    switch (b.dty) {
    case SQLT_VNU: EncodeNumberOf(v, reinterpret_cast<ub1 *>(p)); break;
    case SQLT_DAT: EncodeDate(DateOf(v), reinterpret_cast<ub1 *>(p)); break;
    case SQLT_TIMESTAMP: case SQLT_TIMESTAMP_TZ:
        // The timestamp goes into the descriptor that the client allocated and bound; the buffer
        // itself is left pointing to it.
        if (Ts *t = AnyTs(*static_cast<void **>(b.value)))
            t->value = TimeStampValueOf(v);
        break;
    case SQLT_BIN: case SQLT_LBI: put(BytesOf(v)); break;
    default: put(utf8 ? TextOf(v).toUtf8() : TextOf(v).toLatin1()); break;
    }
}

bool Utf8Of(Svc *) { return true; }

// A statement handle the client allocated becomes an open cursor on the database's statement.
void OpenCursorInto(Stmt &t, CursorPtr cursor)
{
    // The statement already runs, so it is marked prepared, which keeps EnsurePrepared from
    // preparing an empty text. It is described at once, so that the client can ask for the columns
    // before it defines them, and marked open so that fetches are accepted.
    t.st = std::move(cursor);
    t.prepared = true;
    t.kind = StatementKind::Select;
    t.desc = t.st->describe();
    t.open = true;
    t.rowsFetched = t.rowCount = 0;
}

// Writes one fetched value into row r of a define; true when it was truncated.
bool WriteDefine(Def &d, ub4 r, const QVariant &v)
{
    // There are three ways out of here: a dynamic define gets its data in pieces through the
    // callback, an object define gets an instance, and the others are written into the array
    // buffer at row r.
    const bool null = v.isNull();
    if (d.dynamic) {
        QByteArray data;
        if (!null)
            data = d.dty == SQLT_BIN || d.dty == SQLT_LBI ? BytesOf(v) : TextOf(v).toUtf8();
        qsizetype done = 0;
        ub1 piece = OCI_FIRST_PIECE;
        // The body runs at least once, so that an empty or NULL value still reaches the callback
        // with its indicator and a length of 0. With 250 bytes and room for 100 at a time the
        // pieces are 100, 100 and 50. The callback must offer some room each time, because done
        // advances only by what was copied.
        do {
            void *buf = nullptr, *ind = nullptr;
            ub4 *alen = nullptr;
            ub2 *rcode = nullptr;
            ub1 pc = piece;
            // An answer other than OCI_CONTINUE stops the fetch with error 1013.
            if (d.cb(d.ctx, reinterpret_cast<OCIDefine *>(&d), r, &buf, &alen, &pc, &ind, &rcode) != OCI_CONTINUE)
                Throw(1013, QStringLiteral("user requested cancel of current operation"));
            const qsizetype n = std::min<qsizetype>(qsizetype(*alen), data.size() - done);
            if (n > 0)
                std::memcpy(buf, data.constData() + done, size_t(n));
            *alen = ub4(n);
            if (ind)
                *static_cast<sb2 *>(ind) = null ? -1 : 0;
            if (rcode)
                *rcode = 0;
            done += n;
            piece = OCI_NEXT_PIECE;
        } while (done < data.size());
        return false;
    }
    if (d.dty == SQLT_NTY) {
        if (!d.objects)
            Throw(932, QStringLiteral("inconsistent datatypes: expected an object define"));
        // The instance is the cache's: one is made where the caller's slot holds none.
        XmlDoc *doc = As<XmlDoc>(d.objects[r], kXmlDoc);
        if (!doc) {
            doc = new XmlDoc;
            d.objects[r] = static_cast<Obj *>(doc);
        }
        // The slot's instance is reused from one fetch to the next, so text and indicator are both
        // written for each row, NULL or not.
        doc->text = null ? QByteArray() : TextOf(v).toUtf8();
        doc->ind = null ? OCI_IND_NULL : 0;
        if (d.objectInds)
            d.objectInds[r] = &doc->ind;
        return false;
    }
    // The indicator is the one place where a NULL can be reported, so a NULL in a column defined
    // without one is error 1405.
    if (d.ind)
        d.ind[r] = null ? -1 : 0;
    else if (null)
        Throw(1405, QStringLiteral("fetched column value is NULL"));
    if (d.rcode)
        d.rcode[r] = 0;
    // The buffer and the returned length stay untouched for a NULL; the client has to look at the
    // indicator first.
    if (null)
        return false;
    // Rows lie d.size bytes apart. For timestamps, cursors and LOBs the buffer is an array of
    // pointers instead, and the branches below index it as such and ignore p.
    char *p = static_cast<char *>(d.value) + size_t(r) * size_t(d.size);
    switch (d.dty) {
    case SQLT_VNU: EncodeNumberOf(v, reinterpret_cast<ub1 *>(p)); return false;
    case SQLT_BDOUBLE: case SQLT_FLT: {
        const double x = v.toDouble();
        std::memcpy(p, &x, sizeof x);
        return false;
    }
    case SQLT_DAT: EncodeDate(DateOf(v), reinterpret_cast<ub1 *>(p)); return false;
    case SQLT_TIMESTAMP: case SQLT_TIMESTAMP_TZ: case SQLT_TIMESTAMP_LTZ: {
        // Each slot must already hold a timestamp descriptor that the client allocated; the value
        // is written into it.
        auto *t = static_cast<Ts *>(static_cast<Obj *>(static_cast<void **>(d.value)[r]));
        t->value = TimeStampValueOf(v);
        return false;
    }
    case SQLT_RSET: {
        // The row's cursor opens into the statement handle the caller put in the row's slot.
        Stmt *t = As<Stmt>(static_cast<void **>(d.value)[r], OCI_HTYPE_STMT);
        if (!t || v.typeId() != qMetaTypeId<CursorPtr>() || !v.value<CursorPtr>())
            Throw(932, QStringLiteral("inconsistent datatypes: expected CURSOR"));
        // The opened statement takes the context of its parent, so that it can itself be defined,
        // fetched and hold nested cursors.
        t->svc = d.svc;
        OpenCursorInto(*t, v.value<CursorPtr>());
        return false;
    }
    case SQLT_CLOB: case SQLT_BLOB: {
        auto *l = static_cast<Lob *>(static_cast<Obj *>(static_cast<void **>(d.value)[r]));
        // The same locator is filled again at the next fetch. The cached content is dropped here,
        // otherwise OCILobRead2 would go on returning the previous row's text.
        l->loaded = false;
        l->bytes.clear();
        l->text.clear();
        if (v.typeId() == qMetaTypeId<LobLocatorPtr>()) {
            l->loc = v.value<LobLocatorPtr>();
            l->direct = QVariant();
        } else {
            l->loc.reset();
            l->direct = v;
        }
        return false;
    }
    default:
        break;
    }
    if (v.typeId() == QMetaType::QString && d.dty != SQLT_BIN) {
        // Straight into the buffer when it holds the longest encoding of the text.
        const QString *text = static_cast<const QString *>(v.constData());
        // One UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair takes four for
        // its two units. A text of 20 units therefore surely fits 60 bytes and is encoded in
        // place. A smaller buffer takes the path below, which measures the encoded text and
        // truncates if it must.
        if (qsizetype(d.size) >= text->size() * 3) {
            QStringEncoder enc(QStringConverter::Utf8);
            const char *end = enc.appendToBuffer(p, *text);
            if (d.rlen)
                d.rlen[r] = ub2(end - p);
            return false;
        }
    }
    const QByteArray data = d.dty == SQLT_BIN ? BytesOf(v) : TextOf(v).toUtf8();
    const qsizetype n = std::min<qsizetype>(data.size(), d.size);
    std::memcpy(p, data.constData(), size_t(n));
    if (d.rlen)
        d.rlen[r] = ub2(n);
    // As for binds, the indicator takes the full length, capped at 32767, and the return code
    // 1406. The true result lets the fetch report the truncation as a whole.
    if (n < data.size()) {
        if (d.ind)
            d.ind[r] = sb2(std::min<qsizetype>(data.size(), 32767));
        if (d.rcode)
            d.rcode[r] = 1406;
        return true;
    }
    return false;
}

// A raw cell as the QVariant the embedded database's fetch() gives for it.
QVariant VariantOf(const RawCell &c)
{
    switch (c.kind) {
    case RawCell::Null: return {};
    case RawCell::Integer: return QVariant(qlonglong(c.integer));
    case RawCell::Double:
        // Whole numbers become integers while they are below 9.0e15. That lies under 2 to the 53rd
        // power, about 9.007e15, up to which a double holds each integer exactly. So 3.0 is given
        // as 3, while 2.5 stays a double.
        if (std::floor(c.real) == c.real && std::fabs(c.real) < 9.0e15)
            return QVariant(qlonglong(c.real));
        return QVariant(c.real);
    case RawCell::Text: return QVariant(QString::fromUtf8(c.data, c.size));
    case RawCell::Bytes: return QVariant(QByteArray(c.data, c.size));
    case RawCell::Variant: break;
    }
    return *c.value;
}

// Reads n characters as a decimal number: "1999" with n = 4 gives 1999. There is no check, so the
// caller must know that they are digits.
int Digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// Copies bytes into row r of a character or binary define, truncating as the client does.
bool PutBytes(Def &d, ub4 r, const char *data, qsizetype size)
{
    // The caller has already set the indicator and return code to 0, so a value that fits needs no
    // more than its length here. Truncation then overwrites both.
    char *p = static_cast<char *>(d.value) + size_t(r) * size_t(d.size);
    const qsizetype n = std::min<qsizetype>(size, d.size);
    if (n > 0)
        std::memcpy(p, data, size_t(n));
    if (d.rlen)
        d.rlen[r] = ub2(n);
    if (n < size) {
        if (d.ind)
            d.ind[r] = sb2(std::min<qsizetype>(size, 32767));
        if (d.rcode)
            d.rcode[r] = 1406;
        return true;
    }
    return false;
}

// Writes one raw cell into row r of a define, as a server fills the client's buffers: no QVariant
// where the buffer takes the cell as it is. True when it was truncated.
bool WriteRawDefine(Def &d, ub4 r, const RawCell &c)
{
    // The buffer kinds that can take a raw cell without conversion. Dynamic defines, objects,
    // cursors, LOBs and timestamps go through WriteDefine.
    const bool plain = !d.dynamic && (d.dty == SQLT_VNU || d.dty == SQLT_CHR || d.dty == SQLT_AFC || d.dty == SQLT_DAT
                                      || d.dty == SQLT_BIN || d.dty == SQLT_BDOUBLE || d.dty == SQLT_FLT);
    // Bytes are copied raw into a binary buffer only. For another kind of buffer they first have
    // to become a variant that WriteDefine can convert.
    if (!plain || c.kind == RawCell::Variant || (c.kind == RawCell::Bytes && d.dty != SQLT_BIN))
        return WriteDefine(d, r, VariantOf(c));
    if (c.kind == RawCell::Null)
        return WriteDefine(d, r, QVariant());
    char *p = static_cast<char *>(d.value) + size_t(r) * size_t(d.size);
    // This first switch sends each cell that does not match its buffer to WriteDefine. It runs
    // before anything is written, so the code after it can rely on the pairing of cell and buffer.
    switch (d.dty) {
    case SQLT_VNU:
        // A number that arrives as text is encoded from that text by EncodeNumberOf, which keeps
        // digits that a double would lose.
        if (c.kind == RawCell::Text)
            return WriteDefine(d, r, VariantOf(c));
        break;
    case SQLT_DAT:
        // 19 is the length of "YYYY-MM-DD HH:MM:SS", the form the digit offsets below depend on. A
        // date of another length is parsed by DateOf.
        if (c.kind != RawCell::Text || c.size != 19)
            return WriteDefine(d, r, VariantOf(c));
        break;
    case SQLT_BDOUBLE: case SQLT_FLT:
        if (c.kind != RawCell::Integer && c.kind != RawCell::Double)
            return WriteDefine(d, r, VariantOf(c));
        break;
    default: // text and binary buffers take text and bytes only
        if (c.kind != RawCell::Text && c.kind != RawCell::Bytes)
            return WriteDefine(d, r, VariantOf(c));
        break;
    }
    // Set to "not null, no error" before the value is written, because PutBytes may replace both
    // when it truncates.
    if (d.ind)
        d.ind[r] = 0;
    if (d.rcode)
        d.rcode[r] = 0;
    switch (d.dty) {
    case SQLT_VNU:
        // Whole doubles below 9.0e15 are encoded as integers by the same rule as in VariantOf, so
        // a number gets the same bytes whether it comes this way or through WriteDefine.
        if (c.kind == RawCell::Integer) {
            EncodeNumber(qlonglong(c.integer), reinterpret_cast<ub1 *>(p));
        } else if (std::floor(c.real) == c.real && std::fabs(c.real) < 9.0e15) {
            EncodeNumber(qlonglong(c.real), reinterpret_cast<ub1 *>(p));
        } else if (!EncodeNumber(c.real, reinterpret_cast<ub1 *>(p))) {
            Throw(1426, QStringLiteral("numeric overflow"));
        }
        return false;
    case SQLT_DAT: {
        // "YYYY-MM-DD HH:MM:SS" straight into the seven bytes.
        auto *b = reinterpret_cast<ub1 *>(p);
        const int y = Digits(c.data, 4);
        // The seven bytes are century plus 100, year within the century plus 100, month, day, and
        // then hour, minute and second plus 1 each. 1999-12-31 23:59:58 becomes 119, 199, 12, 31,
        // 24, 60, 59. The offsets 5, 8, 11, 14 and 17 step over the separators.
        b[0] = ub1(y / 100 + 100);
        b[1] = ub1(y % 100 + 100);
        b[2] = ub1(Digits(c.data + 5, 2));
        b[3] = ub1(Digits(c.data + 8, 2));
        b[4] = ub1(Digits(c.data + 11, 2) + 1);
        b[5] = ub1(Digits(c.data + 14, 2) + 1);
        b[6] = ub1(Digits(c.data + 17, 2) + 1);
        return false;
    }
    case SQLT_BDOUBLE: case SQLT_FLT: {
        const double x = c.kind == RawCell::Integer ? double(c.integer) : c.real;
        std::memcpy(p, &x, sizeof x);
        return false;
    }
    default: return PutBytes(d, r, c.data, c.size);
    }
}

// Receives the cells of a fetch from the database and puts each one into the define of its column.
// It gathers truncations over all cells, since the fetch reports them once for the whole batch.
struct DefineSink : IRawRowSink
{
    explicit DefineSink(Stmt &st) : s(st) {}
    void cell(int row, int column, const RawCell &value) override
    {
        // Columns beyond the defines are passed over. The entries within the range must not be
        // null, which OCIStmtFetch2 checks before it starts.
        if (size_t(column) < s.defs.size())
            truncated |= WriteRawDefine(*s.defs[size_t(column)], ub4(row), value);
    }
    Stmt &s;
    bool truncated = false;
};

// Plays a pending failover through the callback the client registered on the server handle:
// BEGIN, one ERROR per failed attempt while the callback asks for a retry, then REAUTH and END,
// or ABORT when it gives up. Without a callback the connection is simply lost.
void FailOver(Svc &svc)
{
    // Takes the pending count and puts -1, meaning none, in its place, so one failover is played
    // once even if two statements execute together. 0 is a failover whose first attempt succeeds.
    const int errors = g_failoverErrors.exchange(-1);
    if (errors < 0)
        return;
    const OCIFocbkStruct fo = svc.srv ? svc.srv->failover : OCIFocbkStruct{nullptr, nullptr};
    // Giving up drops the connection before throwing 3113, so that later calls on this session
    // find no connection and end in error 1012. It does not return, which the code after each call
    // to it relies on.
    const auto lost = [&] {
        if (svc.sess)
            svc.sess->conn.reset();
        Throw(3113, QStringLiteral("end-of-file on communication channel"));
    };
    if (!fo.callback_function)
        lost();
    const auto call = [&](ub4 event) { return fo.callback_function(&svc, nullptr, fo.fo_ctx, 1, event); };
    // With two errors and a callback that answers RETRY both times the events are BEGIN, ERROR,
    // ERROR, then REAUTH if asked for, and END. If the first answer is anything else, they are
    // BEGIN, ERROR, ABORT, and the statement fails.
    call(OCI_FO_BEGIN);
    for (int i = 0; i < errors; ++i)
        if (call(OCI_FO_ERROR) != OCI_FO_RETRY) {
            call(OCI_FO_ABORT);
            lost();
        }
    if (g_failoverReauth.load())
        call(OCI_FO_REAUTH);
    call(OCI_FO_END);
}

// Does the work that OCIStmtPrepare2 puts off, at the first execute, describe or listing of binds,
// so errors in the text show up there. prepared is set last: after a failed prepare the next call
// tries again on the same statement object.
void EnsurePrepared(Stmt &s)
{
    if (s.prepared)
        return;
    if (!s.st)
        s.st = ConnOf(s.svc).createStatement();
    s.st->prepare(s.sql);
    s.prepared = true;
}

} // namespace

extern "C" {

// ---- controls for tests
__attribute__((visibility("default"))) void VornStandInSetDatabaseFolder(const char *folder)
{
    oda::embedded::SetDatabaseFolder(QString::fromUtf8(folder));
}
__attribute__((visibility("default"))) void VornStandInFailNextCall(int code) { oda::embedded::FailNextCall(code); }
__attribute__((visibility("default"))) void VornStandInSetCallDelay(int ms) { g_callDelayMs = ms; }
__attribute__((visibility("default"))) void VornStandInFailoverNextCall(int errors, int reauth)
{
    // The flag is stored before the count, because the count is what sets off the failover. A
    // thread that sees the count then also sees the flag that belongs to it.
    g_failoverReauth = reauth != 0;
    g_failoverErrors = errors;
}
__attribute__((visibility("default"))) void VornStandInObjectColumn(const char *column, const char *typeName)
{
    // Both names change under one lock, so that a describe in another thread does not combine a
    // new column with an old type. A null column name switches the substitution off.
    QMutexLocker lock(&g_mutex);
    g_objectColumn = column ? QString::fromUtf8(column) : QString();
    g_objectType = typeName ? QByteArray(typeName) : QByteArray();
}
__attribute__((visibility("default"))) int VornStandInLiveHandles() { return g_live.load(); }
__attribute__((visibility("default"))) int VornStandInEnvironments() { return g_envs.load(); }
__attribute__((visibility("default"))) unsigned VornStandInLastSessionMode() { return g_lastMode.load(); }
__attribute__((visibility("default"))) qint64 VornStandInLobContentReads() { return oda::embedded::LobContentReads(); }
// Copies at most size - 1 bytes and adds a terminating zero, so the buffer needs room for one byte
// at least. The result is the number of bytes copied, without the zero.
__attribute__((visibility("default"))) int VornStandInLastServer(char *buf, int size)
{
    QMutexLocker lock(&g_mutex);
    const int n = std::min<int>(size - 1, int(g_lastServer.size()));
    std::memcpy(buf, g_lastServer.constData(), size_t(std::max(n, 0)));
    buf[std::max(n, 0)] = 0;
    return n;
}

// ---- OCI
void OCIClientVersion(sword *major, sword *minor, sword *update, sword *patch, sword *port)
{
#ifdef VORN_STANDIN_OLD_CLIENT
    *major = 9;
    *minor = 2;
#else
    *major = 19;
    *minor = 3;
#endif
    *update = 0;
    *patch = 0;
    *port = 0;
}

// The environment variable is read once, at the first environment of the process. A folder set
// later through VornStandInSetDatabaseFolder is not overwritten by it when more environments are
// made.
sword OCIEnvNlsCreate(OCIEnv **envp, ub4 mode, void *, void *(*)(void *, size_t), void *(*)(void *, void *, size_t),
                      void (*)(void *, void *), size_t, void **, ub2 charset, ub2)
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QByteArray folder = qgetenv("VORN_STANDIN_DATABASES");
        if (!folder.isEmpty())
            oda::embedded::SetDatabaseFolder(QString::fromUtf8(folder));
    });
    if (!(mode & OCI_THREADED))
        return OCI_ERROR; // the driver always asks for threaded mode; anything else is a fault
    auto *e = new Env;
    e->utf8 = charset == OCI_CHARSET_AL32UTF8 || charset == 0;
    *envp = reinterpret_cast<OCIEnv *>(static_cast<Obj *>(e));
    ++g_envs;
    return OCI_SUCCESS;
}

// The parent must be an environment. With another parent or an unknown type the call fails and
// leaves the caller's pointer as it was. The client owns the new handle and returns it with
// OCIHandleFree.
sword OCIHandleAlloc(const void *parent, void **h, ub4 type, size_t, void **)
{
    if (!As<Env>(parent, OCI_HTYPE_ENV))
        return OCI_INVALID_HANDLE;
    Obj *o = nullptr;
    switch (type) {
    case OCI_HTYPE_ERROR: o = new Err; break;
    case OCI_HTYPE_SERVER: o = new Srv; break;
    case OCI_HTYPE_SVCCTX: o = new Svc; break;
    case OCI_HTYPE_SESSION: o = new Sess; break;
    case OCI_HTYPE_STMT: o = new Stmt; break; // for REF CURSORs
    default: return OCI_INVALID_HANDLE;
    }
    *h = o;
    return OCI_SUCCESS;
}

sword OCIHandleFree(void *h, ub4 type)
{
    auto *o = static_cast<Obj *>(h);
    // The type must match what was allocated, so a handle passed with the wrong type is refused
    // and stays alive. Deleting a session handle closes its connection too, through the unique_ptr
    // it holds.
    if (!o || o->kind != type)
        return OCI_INVALID_HANDLE;
    delete o;
    return OCI_SUCCESS;
}

sword OCIDescriptorAlloc(const void *parent, void **d, ub4 type, size_t, void **)
{
    if (!As<Env>(parent, OCI_HTYPE_ENV))
        return OCI_INVALID_HANDLE;
    switch (type) {
    case OCI_DTYPE_LOB: *d = static_cast<Obj *>(new Lob); return OCI_SUCCESS;
    case OCI_DTYPE_TIMESTAMP: case OCI_DTYPE_TIMESTAMP_TZ: case OCI_DTYPE_TIMESTAMP_LTZ:
        *d = static_cast<Obj *>(new Ts(type));
        return OCI_SUCCESS;
    default: return OCI_INVALID_HANDLE;
    }
}

sword OCIDescriptorFree(void *d, ub4 type)
{
    auto *o = static_cast<Obj *>(d);
    // The base is added again here, the counterpart of the constructors of Lob, Ts and Param.
    // Descriptors from OCIParamGet are freed this way as well.
    if (!o || o->kind != kDescriptorBase + type)
        return OCI_INVALID_HANDLE;
    delete o;
    return OCI_SUCCESS;
}

sword OCIAttrSet(void *h, ub4 type, void *value, ub4 size, ub4 attr, OCIError *err)
{
    auto bad = [&] {
        SetError(err, 24315, EOraError::Format(24315, QStringLiteral("illegal attribute type")));
        return OCI_ERROR;
    };
    // The kind of the handle decides which attributes are known. For the service context and the
    // session the type argument has to agree with it as well; otherwise the call ends in error
    // 24315.
    if (Svc *s = As<Svc>(h, OCI_HTYPE_SVCCTX); s && type == OCI_HTYPE_SVCCTX) {
        // A server or session handle of the wrong kind is stored as null, and the mistake then
        // shows at the next call that needs a connection. The statement cache size is accepted
        // without effect.
        if (attr == OCI_ATTR_SERVER)
            s->srv = As<Srv>(value, OCI_HTYPE_SERVER);
        else if (attr == OCI_ATTR_SESSION)
            s->sess = As<Sess>(value, OCI_HTYPE_SESSION);
        else if (attr != OCI_ATTR_STMTCACHESIZE)
            return bad();
        return OCI_SUCCESS;
    }
    if (Sess *s = As<Sess>(h, OCI_HTYPE_SESSION); s && type == OCI_HTYPE_SESSION) {
        // The value is text of the given length in bytes and need not end in a zero.
        const QString text = QString::fromUtf8(static_cast<const char *>(value), qsizetype(size));
        if (attr == OCI_ATTR_USERNAME)
            s->user = text;
        else if (attr == OCI_ATTR_PASSWORD)
            s->password = text;
        else
            return bad();
        return OCI_SUCCESS;
    }
    // The form has to be set after the bind call and again after each new OCIBindByName, which
    // puts it back to the implicit one.
    if (Bnd *b = As<Bnd>(h, OCI_HTYPE_BIND); b && attr == OCI_ATTR_CHARSET_FORM) {
        b->form = *static_cast<ub1 *>(value);
        return OCI_SUCCESS;
    }
    // The form of a define and the number of rows to prefetch are accepted and ignored: text is
    // written as UTF-8 in either form, and a fetch reads as many rows as the call asks for.
    if (As<Def>(h, OCI_HTYPE_DEFINE) && attr == OCI_ATTR_CHARSET_FORM)
        return OCI_SUCCESS;
    if (As<Stmt>(h, OCI_HTYPE_STMT) && attr == OCI_ATTR_PREFETCH_ROWS)
        return OCI_SUCCESS;
    if (Srv *srv = As<Srv>(h, OCI_HTYPE_SERVER); srv && attr == OCI_ATTR_FOCBK) {
        // The structure is copied, so the caller's may go away. The context pointer inside it must
        // stay valid as long as a failover can still be played.
        srv->failover = *static_cast<const OCIFocbkStruct *>(value);
        return OCI_SUCCESS;
    }
    return bad();
}

sword OCIAttrGet(const void *h, ub4 type, void *value, ub4 *size, ub4 attr, OCIError *err)
{
    auto bad = [&] {
        SetError(err, 24315, EOraError::Format(24315, QStringLiteral("illegal attribute type")));
        return OCI_ERROR;
    };
    if (Stmt *s = As<Stmt>(h, OCI_HTYPE_STMT)) {
        // Each attribute is written with its own width, so the caller's variable must have just
        // that type: two bytes for the statement type and the error offset, four for the counts.
        switch (attr) {
        case OCI_ATTR_STMT_TYPE: *static_cast<ub2 *>(value) = StmtTypeOf(s->kind); return OCI_SUCCESS;
        case OCI_ATTR_PARAM_COUNT: *static_cast<ub4 *>(value) = ub4(s->desc.size()); return OCI_SUCCESS;
        case OCI_ATTR_ROW_COUNT: *static_cast<ub4 *>(value) = s->rowCount; return OCI_SUCCESS;
        case OCI_ATTR_ROWS_FETCHED: *static_cast<ub4 *>(value) = s->rowsFetched; return OCI_SUCCESS;
        case OCI_ATTR_PARSE_ERROR_OFFSET: *static_cast<ub2 *>(value) = s->errorOffset; return OCI_SUCCESS;
        default: return bad();
        }
    }
    if (Param *p = As<Param>(h, kDescriptorBase + OCI_DTYPE_PARAM)) {
        ub2 dty = 0;
        ub1 form = 0;
        // The codes are worked out from the description at each call. A column that OCIParamGet
        // turned into an object type is thus reported as SQLT_NTY without further handling.
        ExternalType(p->d, dty, form);
        switch (attr) {
        case OCI_ATTR_DATA_TYPE: *static_cast<ub2 *>(value) = dty; return OCI_SUCCESS;
        case OCI_ATTR_DATA_SIZE: *static_cast<ub2 *>(value) = ub2(p->d.dataSize); return OCI_SUCCESS;
        case OCI_ATTR_PRECISION: *static_cast<sb2 *>(value) = sb2(p->d.precision); return OCI_SUCCESS;
        case OCI_ATTR_SCALE: *static_cast<sb1 *>(value) = sb1(p->d.scale); return OCI_SUCCESS;
        case OCI_ATTR_IS_NULL: *static_cast<ub1 *>(value) = p->d.nullable ? 1 : 0; return OCI_SUCCESS;
        case OCI_ATTR_CHAR_USED: *static_cast<ub1 *>(value) = p->d.charSemantics ? 1 : 0; return OCI_SUCCESS;
        case OCI_ATTR_CHAR_SIZE: *static_cast<ub2 *>(value) = ub2(p->d.charLength); return OCI_SUCCESS;
        case OCI_ATTR_CHARSET_FORM: *static_cast<ub1 *>(value) = form; return OCI_SUCCESS;
        case OCI_ATTR_NAME: case OCI_ATTR_TYPE_NAME: {
            // The caller gets a pointer into the descriptor, not a copy, and must be done with the
            // text before it frees the descriptor. The length comes separately through size.
            const QByteArray &t = attr == OCI_ATTR_NAME ? p->name : p->typeName;
            *static_cast<const char **>(value) = t.constData();
            if (size)
                *size = ub4(t.size());
            return OCI_SUCCESS;
        }
        default: return bad();
        }
    }
    (void)type;
    return bad();
}

sword OCIParamGet(const void *h, ub4 type, OCIError *err, void **parm, ub4 pos)
{
    Stmt *s = As<Stmt>(h, OCI_HTYPE_STMT);
    if (!s || type != OCI_HTYPE_STMT)
        return OCI_INVALID_HANDLE;
    // Positions start at 1, and before a describe or an execute the list is empty, so each
    // position is out of range then.
    if (pos < 1 || pos > s->desc.size()) {
        SetError(err, 24334, EOraError::Format(24334, QStringLiteral("no descriptor for this position")));
        return OCI_ERROR;
    }
    // Each call makes a new descriptor with its own copy of the description, which the client must
    // free. It stays valid when the statement is executed again or released.
    auto *p = new Param;
    p->d = s->desc[pos - 1];
    p->name = p->d.name.toUtf8();
    p->typeName = p->d.typeName.toUtf8();
    {
        QMutexLocker lock(&g_mutex);
        // Only the descriptor's copy is changed. The statement's own description and the fetched
        // values keep the real type of the column.
        if (!g_objectColumn.isEmpty() && p->d.name == g_objectColumn) {
            p->d.type = OraType::Object;
            p->typeName = g_objectType;
        }
    }
    *parm = static_cast<Obj *>(p);
    return OCI_SUCCESS;
}

sword OCIErrorGet(void *h, ub4 record, OraText *, sb4 *code, OraText *buf, ub4 size, ub4 type)
{
    Err *e = type == OCI_HTYPE_ERROR ? As<Err>(h, OCI_HTYPE_ERROR) : nullptr;
    // There is just one record, so asking for a second ends the client's loop over the errors. A
    // handle that has not recorded anything gives OCI_NO_DATA at once.
    if (!e || record != 1 || (e->code == 0 && e->message.isEmpty()))
        return OCI_NO_DATA;
    *code = e->code;
    // The text is cut to the buffer with room for the closing zero. Without a buffer the caller
    // still gets the code.
    if (buf && size > 0) {
        const ub4 n = std::min<ub4>(size - 1, ub4(e->message.size()));
        std::memcpy(buf, e->message.constData(), n);
        buf[n] = 0;
    }
    return OCI_SUCCESS;
}

sword OCIServerAttach(OCIServer *srv, OCIError *err, const OraText *link, sb4 len, ub4)
{
    Srv *s = As<Srv>(srv, OCI_HTYPE_SERVER);
    if (!s)
        return OCI_INVALID_HANDLE;
    // A negative length means that the text ends in a zero; otherwise exactly len bytes are taken.
    const QByteArray raw(reinterpret_cast<const char *>(link), len < 0 ? qsizetype(std::strlen(reinterpret_cast<const char *>(link))) : len);
    {
        QMutexLocker lock(&g_mutex);
        g_lastServer = raw;
    }
    return Run(err, [&] {
        const QString db = DatabaseOf(QString::fromUtf8(raw));
        // DEMO is let through in any case without asking whether it exists; any other name must be
        // an existing database. The server handle is changed only after this check, so a failed
        // attach leaves it as it was.
        if (db.isEmpty() || (db.compare(QLatin1String("DEMO"), Qt::CaseInsensitive) != 0 && !oda::embedded::DatabaseExists(db)))
            Throw(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
        s->database = db;
        s->attached = true;
        return OCI_SUCCESS;
    });
}

sword OCIServerDetach(OCIServer *srv, OCIError *, ub4)
{
    Srv *s = As<Srv>(srv, OCI_HTYPE_SERVER);
    if (!s)
        return OCI_INVALID_HANDLE;
    // Only the attachment ends, which stops new logons through ParamsOf. A connection already open
    // belongs to the session and is closed by OCISessionEnd.
    s->attached = false;
    return OCI_SUCCESS;
}

sword OCISessionBegin(OCISvcCtx *svc, OCIError *err, OCISession *usr, ub4 cred, ub4 mode)
{
    Svc *s = As<Svc>(svc, OCI_HTYPE_SVCCTX);
    Sess *u = As<Sess>(usr, OCI_HTYPE_SESSION);
    if (!s || !u || cred != OCI_CRED_RDBMS)
        return OCI_INVALID_HANDLE;
    g_lastMode = mode;
    return Run(err, [&] {
        // The session is put on the context first because ParamsOf takes the user and password
        // from there. The client therefore sets the server on the context before this call but
        // need not have set the session.
        s->sess = u;
        ConnectParams p = ParamsOf(s);
        p.mode = ModeOf(mode);
        u->conn = Driver().connect(p);
        const LogonInfo info = u->conn->logonInfo();
        // A warning comes with a successful logon: the connection stays open, the text goes to the
        // error handle and the result is "success with info", which the client must not treat as a
        // failure.
        if (info.warningCode) {
            SetError(err, info.warningCode, info.warningMessage);
            return OCI_SUCCESS_WITH_INFO;
        }
        return OCI_SUCCESS;
    });
}

sword OCISessionEnd(OCISvcCtx *svc, OCIError *, OCISession *usr, ub4)
{
    Sess *u = As<Sess>(usr, OCI_HTYPE_SESSION);
    if (!As<Svc>(svc, OCI_HTYPE_SVCCTX) || !u)
        return OCI_INVALID_HANDLE;
    // Closes the connection but leaves the user and password in the handle, so the same handle can
    // begin a new session.
    u->conn.reset();
    return OCI_SUCCESS;
}

sword OCIPasswordChange(OCISvcCtx *svc, OCIError *err, const OraText *user, ub4 ul, const OraText *oldp, ub4 ol,
                        const OraText *newp, ub4 nl, ub4 mode)
{
    Svc *s = As<Svc>(svc, OCI_HTYPE_SVCCTX);
    if (!s)
        return OCI_INVALID_HANDLE;
    const QString u = QString::fromUtf8(reinterpret_cast<const char *>(user), ul);
    const QString o = QString::fromUtf8(reinterpret_cast<const char *>(oldp), ol);
    const QString n = QString::fromUtf8(reinterpret_cast<const char *>(newp), nl);
    g_lastMode = mode;
    return Run(err, [&] {
        // With OCI_AUTH there is no session yet: the old password is used to connect and is
        // replaced in the same step. Without it the change runs on the connection already open.
        if (mode & OCI_AUTH) {
            ConnectParams p = ParamsOf(s);
            p.userName = u;
            p.password = o;
            p.mode = ModeOf(mode);
            s->sess->conn = Driver().changePasswordAndConnect(p, n);
            // Reached only when the change succeeded, so the handle keeps the old password after a
            // failure and the new one for the next logon otherwise.
            s->sess->password = n;
        } else {
            ConnOf(s).changePassword(o, n);
        }
        return OCI_SUCCESS;
    });
}

sword OCIServerVersion(void *h, OCIError *err, OraText *buf, ub4 size, ub1 type)
{
    Svc *s = As<Svc>(h, OCI_HTYPE_SVCCTX);
    if (!s || type != OCI_HTYPE_SVCCTX || size == 0)
        return OCI_INVALID_HANDLE;
    return Run(err, [&] {
        const QByteArray b = ConnOf(s).serverVersionBanner().toUtf8();
        // The banner is cut to size - 1 bytes to leave room for the closing zero; a size of 0 was
        // refused above.
        const ub4 n = std::min<ub4>(size - 1, ub4(b.size()));
        std::memcpy(buf, b.constData(), n);
        buf[n] = 0;
        return OCI_SUCCESS;
    });
}

#ifndef VORN_STANDIN_WITHOUT_PING
sword OCIPing(OCISvcCtx *svc, OCIError *err, ub4)
{
    Svc *s = As<Svc>(svc, OCI_HTYPE_SVCCTX);
    if (!s)
        return OCI_INVALID_HANDLE;
    // Creating a statement is the embedded database's cheapest round trip.
    return Run(err, [&] {
        ConnOf(s).createStatement();
        return OCI_SUCCESS;
    });
}
#endif

sword OCIBreak(void *h, OCIError *)
{
    Svc *s = As<Svc>(h, OCI_HTYPE_SVCCTX);
    if (!s)
        return OCI_INVALID_HANDLE;
    // Passes the break to the connection without going through Run or ServerDelay, so it is not
    // held back by the simulated slowness. Without a connection there is nothing to stop, and the
    // call still succeeds.
    if (s->sess && s->sess->conn)
        s->sess->conn->breakExecution();
    return OCI_SUCCESS;
}

sword OCIReset(void *h, OCIError *) { return As<Svc>(h, OCI_HTYPE_SVCCTX) ? OCI_SUCCESS : OCI_INVALID_HANDLE; }

sword OCITransCommit(OCISvcCtx *svc, OCIError *err, ub4)
{
    Svc *s = As<Svc>(svc, OCI_HTYPE_SVCCTX);
    if (!s)
        return OCI_INVALID_HANDLE;
    return Run(err, [&] {
        ConnOf(s).commit();
        return OCI_SUCCESS;
    });
}

sword OCITransRollback(OCISvcCtx *svc, OCIError *err, ub4)
{
    Svc *s = As<Svc>(svc, OCI_HTYPE_SVCCTX);
    if (!s)
        return OCI_INVALID_HANDLE;
    return Run(err, [&] {
        ConnOf(s).rollback();
        return OCI_SUCCESS;
    });
}

sword OCIStmtPrepare2(OCISvcCtx *svc, OCIStmt **stmt, OCIError *err, const OraText *text, ub4 len, const OraText *, ub4, ub4,
                      ub4)
{
    ServerDelay();
    Svc *s = As<Svc>(svc, OCI_HTYPE_SVCCTX);
    if (!s)
        return OCI_INVALID_HANDLE;
    return Run(err, [&] {
        // Called only for its check: preparing without a logon fails here with error 1012,
        // although the database does not see the text until EnsurePrepared.
        ConnOf(s);
        auto st = std::make_unique<Stmt>();
        st->svc = s;
        st->sqlBytes = QByteArray(reinterpret_cast<const char *>(text), len);
        st->sql = QString::fromUtf8(st->sqlBytes);
        // The kind is read from the text alone, so the client can ask for the statement type
        // before anything is executed.
        st->kind = ParseStatementKind(st->sql);
        *stmt = reinterpret_cast<OCIStmt *>(static_cast<Obj *>(st.release()));
        return OCI_SUCCESS;
    });
}

sword OCIStmtRelease(OCIStmt *stmt, OCIError *, const OraText *, ub4, ub4)
{
    Stmt *s = As<Stmt>(stmt, OCI_HTYPE_STMT);
    if (!s)
        return OCI_INVALID_HANDLE;
    // Takes the statement's binds and defines with it, so those handles must not be used or freed
    // afterwards. The client's buffers are its own and are not touched.
    delete s;
    return OCI_SUCCESS;
}

sword OCIStmtGetBindInfo(OCIStmt *stmt, OCIError *err, ub4 size, ub4 start, sb4 *found, OraText **names, ub1 *nameLens,
                         OraText **inds, ub1 *indLens, ub1 *dups, OCIBind **handles)
{
    Stmt *s = As<Stmt>(stmt, OCI_HTYPE_STMT);
    if (!s)
        return OCI_INVALID_HANDLE;
    return Run(
        err,
        [&] {
            // Preparing first means that an error in the text is reported here. Passing the
            // statement to Run lets the error position be stored as well.
            EnsurePrepared(*s);
            QStringList all;
            for (const SqlBindRef &r : ScanBinds(s->sql))
                all << r.name;
            *found = sb4(all.size());
            // A statement without binds gives OCI_NO_DATA with a count of 0; so does a start
            // outside the list, but with the real count.
            if (all.isEmpty() || start < 1 || start > ub4(all.size()))
                return OCI_NO_DATA;
            // The list is filled completely before the loop takes pointers into it, since growing
            // it in between could move the bytes they point to.
            s->bindNameBytes.clear();
            for (const QString &n : all)
                s->bindNameBytes.push_back(n.toUtf8());
            // Serves the names in pages and makes the total negative while more remain. With five
            // binds and room for two, start 3 returns two names and -5, and start 5 returns the
            // last one and 5.
            const ub4 count = std::min<ub4>(size, ub4(all.size()) - (start - 1));
            if (ub4(all.size()) - (start - 1) > size)
                *found = -sb4(all.size());
            for (ub4 i = 0; i < count; ++i) {
                const ub4 k = start - 1 + i;
                QByteArray &b = s->bindNameBytes[k];
                names[i] = reinterpret_cast<OraText *>(b.data());
                nameLens[i] = ub1(std::min<qsizetype>(b.size(), 255));
                inds[i] = nullptr;
                indLens[i] = 0;
                dups[i] = 0;
                // A name is marked as a duplicate if it occurred earlier, whatever its case: for
                // :a, :b, :A the flags are 0, 0 and 1. The comparison covers the whole list, so it
                // also holds across pages.
                for (ub4 j = 0; j < k; ++j)
                    if (all[int(j)].compare(all[int(k)], Qt::CaseInsensitive) == 0)
                        dups[i] = 1;
                handles[i] = nullptr;
            }
            return OCI_SUCCESS;
        },
        s);
}

sword OCIBindByName(OCIStmt *stmt, OCIBind **bind, OCIError *err, const OraText *placeholder, sb4 plen, void *value, sb4 size,
                    ub2 dty, void *ind, ub2 *alen, ub2 *rcode, ub4, ub4 *, ub4)
{
    Stmt *s = As<Stmt>(stmt, OCI_HTYPE_STMT);
    if (!s)
        return OCI_INVALID_HANDLE;
    // The colon and surrounding quotes are taken off to compare and pass on the bare name: :"My
    // Name" becomes My Name.
    QString name = QString::fromUtf8(reinterpret_cast<const char *>(placeholder), plen);
    if (name.startsWith(QLatin1Char(':')))
        name = name.mid(1);
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    // Binding a name again updates the existing entry, so its handle stays the same and the
    // database gets one value for it. The comparison ignores case.
    Bnd *b = nullptr;
    for (auto &x : s->binds)
        if (x->name.compare(name, Qt::CaseInsensitive) == 0)
            b = x.get();
    if (!b) {
        s->binds.push_back(std::make_unique<Bnd>());
        b = s->binds.back().get();
    }
    b->name = name;
    b->value = value;
    b->size = size;
    b->dty = dty;
    b->ind = static_cast<sb2 *>(ind);
    b->alen = alen;
    b->rcode = rcode;
    b->form = SQLCS_IMPLICIT;
    *bind = reinterpret_cast<OCIBind *>(static_cast<Obj *>(b));
    (void)err;
    return OCI_SUCCESS;
}

sword OCIBindByPos(OCIStmt *stmt, OCIBind **bind, OCIError *err, ub4 pos, void *value, sb4 size, ub2 dty, void *ind,
                   ub2 *alen, ub2 *rcode, ub4, ub4 *, ub4)
{
    Stmt *s = As<Stmt>(stmt, OCI_HTYPE_STMT);
    if (!s)
        return OCI_INVALID_HANDLE;
    s->binds.push_back(std::make_unique<Bnd>());
    Bnd *b = s->binds.back().get();
    // Only the position is kept; OCIStmtExecute looks up the name that stands at that place in the
    // statement.
    b->pos = pos;
    b->value = value;
    b->size = size;
    b->dty = dty;
    b->ind = static_cast<sb2 *>(ind);
    b->alen = alen;
    b->rcode = rcode;
    *bind = reinterpret_cast<OCIBind *>(static_cast<Obj *>(b));
    (void)err;
    return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt *stmt, OCIDefine **def, OCIError *err, ub4 pos, void *value, sb4 size, ub2 dty, void *ind,
                     ub2 *rlen, ub2 *rcode, ub4 mode)
{
    Stmt *s = As<Stmt>(stmt, OCI_HTYPE_STMT);
    if (!s || pos < 1)
        return OCI_INVALID_HANDLE;
    // Columns may be defined in any order. Growing the list leaves null entries for those not yet
    // defined, and OCIStmtFetch2 refuses to run while one remains.
    if (s->defs.size() < pos)
        s->defs.resize(pos);
    auto d = std::make_unique<Def>();
    d->pos = pos;
    d->value = value;
    d->size = size;
    d->dty = dty;
    d->ind = static_cast<sb2 *>(ind);
    d->rlen = rlen;
    d->rcode = rcode;
    // A dynamic define has no buffer of its own. OCIDefineDynamic must supply the callback before
    // the first fetch, because WriteDefine calls it without a check.
    d->dynamic = mode & OCI_DYNAMIC_FETCH;
    d->svc = s->svc;
    *def = reinterpret_cast<OCIDefine *>(static_cast<Obj *>(d.get()));
    // Replacing an entry destroys the former define of that column, so its old handle is no longer
    // valid.
    s->defs[pos - 1] = std::move(d);
    (void)err;
    return OCI_SUCCESS;
}

sword OCIDefineDynamic(OCIDefine *def, OCIError *, void *ctx, OCICallbackDefine cb)
{
    Def *d = As<Def>(def, OCI_HTYPE_DEFINE);
    if (!d)
        return OCI_INVALID_HANDLE;
    d->ctx = ctx;
    d->cb = cb;
    return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx *svc, OCIStmt *stmt, OCIError *err, ub4 iters, ub4, const OCISnapshot *, OCISnapshot *, ub4 mode)
{
    ServerDelay();
    Stmt *s = As<Stmt>(stmt, OCI_HTYPE_STMT);
    if (!s || !As<Svc>(svc, OCI_HTYPE_SVCCTX))
        return OCI_INVALID_HANDLE;
    return Run(
        err,
        [&] {
            s->errorOffset = 0;
            // Parsing and describing do not count as the next execution, so a failover set by a
            // test stays pending through them. It is played before the statement reaches the
            // database.
            if (!(mode & (OCI_PARSE_ONLY | OCI_DESCRIBE_ONLY)))
                FailOver(*s->svc);
            EnsurePrepared(*s);
            if (mode & OCI_PARSE_ONLY)
                return OCI_SUCCESS;
            // Gives the client the column list without running the query. The statement is not
            // opened, so a fetch still needs a real execute.
            if (mode & OCI_DESCRIBE_ONLY) {
                s->desc = s->st->describe();
                return OCI_SUCCESS;
            }
            // For a query zero iterations are normal: it opens and leaves the rows to
            // OCIStmtFetch2. For other statements it would mean doing nothing, hence the error.
            if (s->kind != StatementKind::Select && iters == 0)
                Throw(24333, QStringLiteral("zero iteration count"));
            const bool utf8 = Utf8Of(s->svc);
            std::vector<BindParam> params;
            std::vector<Bnd *> order;
            // Every bind the caller made goes in; the database takes the ones the statement names.
            const std::vector<SqlBindRef> refs = ScanBinds(s->sql);
            static const QRegularExpression returning(QStringLiteral("\\bRETURNING\\b"), QRegularExpression::CaseInsensitiveOption);
            // Blocks, calls and statements with RETURNING can hand values back. This matters for
            // object binds, where no length pointer shows what the caller expects.
            const bool returnsValues = s->kind == StatementKind::PlSqlBlock || s->kind == StatementKind::Call || returning.match(s->sql).hasMatch();
            for (auto &x : s->binds) {
                Bnd *b = x.get();
                BindParam p;
                // A bind by position takes the name found at that place among the statement's
                // placeholders, counted from 1. A position beyond them gets an empty name.
                p.name = b->pos ? (b->pos <= refs.size() ? refs[b->pos - 1].name : QString()) : b->name;
                // A length pointer is what makes a bind two-way: its value goes in and the result
                // is written back after the execution. Without one the caller could not learn the
                // new length.
                p.direction = b->alen ? ParamDirection::InOut : ParamDirection::In;
                // An object bind has no length: the statement alone says whether a value comes back.
                if (b->dty == SQLT_NTY && returnsValues)
                    p.direction = ParamDirection::InOut;
                if (b->dty == SQLT_RSET) {
                    p.type = ParamType::Cursor;
                    p.direction = ParamDirection::Out;
                } else {
                    p.value = BindValue(*b, utf8, p.type);
                }
                p.size = b->size;
                params.push_back(p);
                order.push_back(b);
            }
            // Closed before the execution, so that after a failure a fetch ends in error 1002
            // instead of reading on in an earlier result.
            s->open = false;
            s->st->execute(params);
            // params and order were filled side by side, so index i names the value that the
            // database returned and the client's bind it belongs to. In-only binds are left as
            // they are.
            for (size_t i = 0; i < params.size(); ++i) {
                Bnd &b = *order[i];
                if (b.dty == SQLT_RSET) {
                    // The client must have allocated the statement handle and bound its address.
                    // If no cursor came back, the handle stays unopened and the indicator says
                    // NULL.
                    Stmt *t = As<Stmt>(*static_cast<void **>(b.value), OCI_HTYPE_STMT);
                    const bool opened = t && params[i].value.typeId() == qMetaTypeId<CursorPtr>() && params[i].value.value<CursorPtr>();
                    if (opened) {
                        t->svc = s->svc;
                        OpenCursorInto(*t, params[i].value.value<CursorPtr>());
                    }
                    if (b.ind)
                        *b.ind = opened ? 0 : -1;
                } else if (b.alen || (b.dty == SQLT_NTY && params[i].direction != ParamDirection::In)) {
                    WriteBind(b, params[i].value, utf8);
                }
            }
            s->rowsFetched = 0;
            if (s->kind == StatementKind::Select) {
                // Described again after the execution, so the columns are known even if the client
                // did not ask for a describe first. For a query the row count starts at 0 and
                // grows with each fetch; for the others it is the number of rows changed.
                s->desc = s->st->describe();
                s->open = true;
                s->rowCount = 0;
            } else {
                s->rowCount = ub4(s->st->rowsAffected());
            }
            // The statement has taken effect in spite of the warning, for instance a unit that was
            // created but does not compile. The client sees that from the "success with info"
            // result.
            if (const int w = s->st->warningCode()) {
                SetError(err, w, EOraError::Format(w, QStringLiteral("success with compilation error")));
                return OCI_SUCCESS_WITH_INFO;
            }
            return OCI_SUCCESS;
        },
        s);
}

sword OCIStmtFetch2(OCIStmt *stmt, OCIError *err, ub4 nrows, ub2 orientation, sb4, ub4)
{
    ServerDelay();
    Stmt *s = As<Stmt>(stmt, OCI_HTYPE_STMT);
    if (!s)
        return OCI_INVALID_HANDLE;
    return Run(err, [&] {
        // Reset before the checks, so that a refused fetch does not report the rows of the one
        // before.
        s->rowsFetched = 0;
        if (!s->open)
            Throw(1002, QStringLiteral("fetch out of sequence"));
        if (orientation != OCI_FETCH_NEXT)
            Throw(24391, QStringLiteral("invalid fetch operation"));
        // Each column of the result needs a define, because the sink writes straight through them.
        // The size is compared first so that the loop after it stays within the list.
        if (s->defs.size() < s->desc.size())
            Throw(1007, QStringLiteral("variable not in select list"));
        for (size_t c = 0; c < s->desc.size(); ++c)
            if (!s->defs[c])
                Throw(1007, QStringLiteral("variable not in select list"));
        // Straight from the database's rows into the caller's buffers, as a server sends them.
        DefineSink sink(*s);
        const int n = s->st->fetchRaw(sink, int(nrows));
        const bool truncated = sink.truncated;
        s->rowsFetched = ub4(n);
        s->rowCount += ub4(n);
        // Fewer rows than asked for means the end, but the rows that came are valid: asking for
        // 100 and getting 30 returns OCI_NO_DATA with 30 rows fetched, so the client must read
        // that count. If the total is a multiple of the batch, one more fetch returns 0 rows.
        if (ub4(n) < nrows) {
            s->open = false;
            return OCI_NO_DATA;
        }
        if (truncated) {
            SetError(err, 24345, EOraError::Format(24345, QStringLiteral("A Truncation or null fetch error occurred")));
            return OCI_SUCCESS_WITH_INFO;
        }
        return OCI_SUCCESS;
    });
}

sword OCILobGetLength2(OCISvcCtx *svc, OCIError *err, OCILobLocator *loc, oraub8 *len)
{
    Lob *l = As<Lob>(loc, kDescriptorBase + OCI_DTYPE_LOB);
    if (!l || !As<Svc>(svc, OCI_HTYPE_SVCCTX))
        return OCI_INVALID_HANDLE;
    return Run(err, [&] {
        // A locator is asked for its length without its content being loaded. A value held
        // directly is counted in bytes if it is binary and in UTF-16 units if it is text.
        if (l->loc)
            *len = oraub8(l->loc->length());
        else
            *len = oraub8(l->direct.typeId() == QMetaType::QByteArray ? l->direct.toByteArray().size() : l->direct.toString().size());
        return OCI_SUCCESS;
    });
}

sword OCILobRead2(OCISvcCtx *svc, OCIError *err, OCILobLocator *loc, oraub8 *byteAmt, oraub8 *charAmt, oraub8 offset, void *buf,
                  oraub8 bufl, ub1 piece, void *, void *, ub2, ub1)
{
    Lob *l = As<Lob>(loc, kDescriptorBase + OCI_DTYPE_LOB);
    if (!l || !As<Svc>(svc, OCI_HTYPE_SVCCTX) || offset < 1)
        return OCI_INVALID_HANDLE;
    return Run(err, [&] {
        // Only reads in one piece are served; a client reads a long LOB by calling again with a
        // larger offset.
        if (piece != OCI_ONE_PIECE)
            Throw(24801, QStringLiteral("illegal parameter value in OCI lob function"));
        // A positive character amount selects text, and offset and amount then count characters.
        // Otherwise they count bytes.
        const bool character = charAmt && *charAmt > 0;
        l->load(character);
        if (!character) {
            const qsizetype from = qsizetype(offset - 1);
            // Takes the smallest of the amount asked for, the buffer and what is left; an amount
            // of 0 means the whole buffer. With 250 bytes, offset 201 and a buffer of 100 it
            // copies 50. An offset beyond the end gives 0 and no error.
            const qsizetype n = std::max<qsizetype>(0, std::min<qsizetype>(qsizetype(std::min(*byteAmt ? *byteAmt : bufl, bufl)), l->bytes.size() - from));
            if (n > 0)
                std::memcpy(buf, l->bytes.constData() + from, size_t(n));
            *byteAmt = oraub8(n);
            return OCI_SUCCESS;
        }
        const qsizetype from = qsizetype(offset - 1);
        qsizetype chars = std::max<qsizetype>(0, std::min<qsizetype>(qsizetype(*charAmt), l->text.size() - from));
        QByteArray bytes = l->text.mid(from, chars).toUtf8();
        // The text is halved until its UTF-8 form fits, so no character is cut to fit the buffer
        // size in bytes. 100 characters of three bytes each do not fit 160 bytes; 50 characters,
        // 150 bytes, do. The client must move on by the returned character amount, not by the one
        // it asked for.
        while (oraub8(bytes.size()) > bufl && chars > 0) {
            chars /= 2;
            bytes = l->text.mid(from, chars).toUtf8();
        }
        std::memcpy(buf, bytes.constData(), size_t(bytes.size()));
        *byteAmt = oraub8(bytes.size());
        *charAmt = oraub8(chars);
        return OCI_SUCCESS;
    });
}

sword OCILobLocatorAssign(OCISvcCtx *svc, OCIError *, const OCILobLocator *src, OCILobLocator **dst)
{
    Lob *s = As<Lob>(src, kDescriptorBase + OCI_DTYPE_LOB);
    Lob *d = dst ? As<Lob>(*dst, kDescriptorBase + OCI_DTYPE_LOB) : nullptr;
    if (!s || !d || !As<Svc>(svc, OCI_HTYPE_SVCCTX))
        return OCI_INVALID_HANDLE;
    // Both locators then refer to the same content. The cached text is not copied, so the target
    // is marked as not loaded and reads for itself when asked. The target must have been allocated
    // beforehand.
    d->loc = s->loc;
    d->direct = s->direct;
    d->loaded = false;
    return OCI_SUCCESS;
}

sword OCIDateTimeConstruct(void *, OCIError *, OCIDateTime *dt, sb2 y, ub1 mo, ub1 d, ub1 h, ub1 mi, ub1 s, ub4 fsec,
                           OraText *zone, size_t zoneLen)
{
    Ts *t = AnyTs(dt);
    if (!t || fsec > 999999999u || h > 23 || mi > 59 || s > 59)
        return OCI_INVALID_HANDLE;
    bool hasZone = false;
    int offset = 0;
    if (zone && zoneLen > 0) {
        // "+HH:MM" as the documentation allows; the wall time parsed with it.
        TOraTimeStamp z;
        // The zone is parsed by putting it behind a fixed date and time, so that it follows the
        // same rules as a full timestamp. "+05:30" gives an offset of 19800 seconds; text that
        // cannot be read as a zone is an error.
        const QByteArray text = "2000-01-01 00:00:00 " + QByteArray(reinterpret_cast<const char *>(zone), int(zoneLen));
        if (!TOraTimeStamp::Parse(text.constData(), int(text.size()), z) || !z.HasZone())
            return OCI_ERROR;
        hasZone = true;
        offset = z.OffsetSecs();
    }
    // The time goes in as seconds of the day: 10:20:30 is (10 * 60 + 20) * 60 + 30 = 37230. The
    // fraction is in nanoseconds, which the check above limits to nine digits.
    t->value = TOraTimeStamp(QDate(y, mo, d), (h * 60 + mi) * 60 + s, int(fsec), hasZone, offset);
    return OCI_SUCCESS;
}

sword OCIDateTimeGetDate(void *, OCIError *, const OCIDateTime *dt, sb2 *y, ub1 *mo, ub1 *d)
{
    Ts *t = AnyTs(dt);
    if (!t)
        return OCI_INVALID_HANDLE;
    const QDate date = t->value.Date();
    *y = sb2(date.year());
    *mo = ub1(date.month());
    *d = ub1(date.day());
    return OCI_SUCCESS;
}

sword OCIDateTimeGetTime(void *, OCIError *, OCIDateTime *dt, ub1 *h, ub1 *mi, ub1 *s, ub4 *fsec)
{
    Ts *t = AnyTs(dt);
    if (!t)
        return OCI_INVALID_HANDLE;
    // The parts come from the time as stored, with no shift to another zone. The fraction is read
    // separately in nanoseconds because QTime stops at milliseconds.
    const QTime time = t->value.Time();
    *h = ub1(time.hour());
    *mi = ub1(time.minute());
    *s = ub1(time.second());
    *fsec = ub4(t->value.Nanos());
    return OCI_SUCCESS;
}

sword OCIDateTimeGetTimeZoneOffset(void *, OCIError *, const OCIDateTime *dt, sb1 *h, sb1 *m)
{
    Ts *t = AnyTs(dt);
    if (!t)
        return OCI_INVALID_HANDLE;
    // A value without a zone of its own is given the offset that its date and time have as a
    // QDateTime. An offset of 19800 seconds is split into 5 hours and 30 minutes.
    const int off = t->value.HasZone() ? t->value.OffsetSecs() : t->value.ToDateTime().offsetFromUtc();
    *h = sb1(off / 3600);
    *m = sb1((std::abs(off) % 3600) / 60);
    return OCI_SUCCESS;
}

} // extern "C"

// ---- XMLTYPE through the object cache and the XML DB C API
#ifndef VORN_STANDIN_WITHOUT_XML
extern "C" {

sword OCITypeByName(OCIEnv *env, OCIError *err, const OCISvcCtx *, const OraText *schema, ub4 sl, const OraText *name, ub4 nl,
                    const OraText *, ub4, ub2, int, OCIType **tdo)
{
    if (!As<Env>(env, OCI_HTYPE_ENV) || !tdo)
        return OCI_INVALID_HANDLE;
    const QByteArray s(reinterpret_cast<const char *>(schema), sl), n(reinterpret_cast<const char *>(name), nl);
    // SYS.XMLTYPE is the one type known here, in any case. Any other name gets error 4043, as for
    // an object that does not exist.
    if (s.toUpper() != "SYS" || n.toUpper() != "XMLTYPE") {
        SetError(err, 4043, EOraError::Format(4043, QStringLiteral("object %1.%2 does not exist").arg(QString::fromUtf8(s), QString::fromUtf8(n))));
        return OCI_ERROR;
    }
    // The type lives as long as the process: not one of the handles a client must free.
    static Obj *xmlType = [] {
        auto *o = new Obj(kXmlTypeTdo);
        // Takes back the count that the Obj constructor just added, so that tests looking for
        // handles left over do not see this one.
        --g_live;
        return o;
    }();
    *tdo = reinterpret_cast<OCIType *>(xmlType);
    return OCI_SUCCESS;
}

sword OCIDefineObject(OCIDefine *def, OCIError *, const OCIType *type, void **pgvpp, ub4 *, void **indpp, ub4 *)
{
    Def *d = As<Def>(def, OCI_HTYPE_DEFINE);
    if (!d || !As<Obj>(type, kXmlTypeTdo) || !pgvpp)
        return OCI_INVALID_HANDLE;
    // Keeps the addresses of the caller's arrays. At a fetch WriteDefine puts one instance per row
    // into them, so they must have room for the whole batch and stay valid until then.
    d->objects = pgvpp;
    d->objectInds = indpp;
    return OCI_SUCCESS;
}

sword OCIBindObject(OCIBind *bind, OCIError *err, const OCIType *type, void **pgvpp, ub4 *, void **indpp, ub4 *)
{
    Bnd *b = As<Bnd>(bind, OCI_HTYPE_BIND);
    if (!b || !As<Obj>(type, kXmlTypeTdo) || !pgvpp)
        return OCI_INVALID_HANDLE;
    // The bind must have been made with the object type code, because BindValue and WriteBind
    // choose the object path by that code and not by these pointers.
    if (b->dty != SQLT_NTY) {
        SetError(err, 22806, EOraError::Format(22806, QStringLiteral("not an object or REF")));
        return OCI_ERROR;
    }
    b->objects = pgvpp;
    b->objectInds = indpp;
    return OCI_SUCCESS;
}

sword OCIObjectFree(OCIEnv *env, OCIError *, void *instance, ub2)
{
    XmlDoc *doc = As<XmlDoc>(instance, kXmlDoc);
    // A document of the XML context is not the cache's to free.
    if (!As<Env>(env, OCI_HTYPE_ENV) || !doc || doc->loaded)
        return OCI_INVALID_HANDLE;
    // The null indicator is part of the instance, so an indicator pointer that the client was
    // given for it ends here too.
    delete doc;
    return OCI_SUCCESS;
}

OCIXmlCtx *OCIXmlDbInitXmlCtx(OCIEnv *env, OCISvcCtx *svc, OCIError *, void *, ub4)
{
    if (!As<Env>(env, OCI_HTYPE_ENV) || !As<Svc>(svc, OCI_HTYPE_SVCCTX))
        return nullptr;
    // The context carries no data; it exists to be checked by the XML calls and counted as a live
    // object until OCIXmlDbFreeXmlCtx.
    return reinterpret_cast<OCIXmlCtx *>(static_cast<Obj *>(new XmlCtx));
}

void OCIXmlDbFreeXmlCtx(OCIXmlCtx *ctx)
{
    // As gives null for a null pointer or a handle of another kind, and deleting null does
    // nothing.
    delete As<XmlCtx>(ctx, kXmlCtx);
}

// Writes the document into the "buffer" of "buffer_length" bytes the property list names; the
// error 1 and nothing written when it does not fit.
ub4 XmlSaveDom(OCIXmlCtx *ctx, int *err, OCIXmlNode *node, ...)
{
    XmlDoc *doc = As<XmlDoc>(node, kXmlDoc);
    if (!As<XmlCtx>(ctx, kXmlCtx) || !doc) {
        if (err)
            *err = 2;
        return 0;
    }
    char *buffer = nullptr;
    ub4 length = 0;
    va_list ap;
    va_start(ap, node);
    // The list is made of name and value pairs and ends with a null name. Each value must be read
    // with the type the caller passed, or the rest of the list is misread: the length is a size_t,
    // and the value of an unknown property is taken to be a pointer.
    while (const char *prop = va_arg(ap, const char *)) {
        if (std::strcmp(prop, "buffer") == 0)
            buffer = va_arg(ap, char *);
        else if (std::strcmp(prop, "buffer_length") == 0)
            length = ub4(std::min<size_t>(va_arg(ap, size_t), UINT32_MAX));
        else
            (void)va_arg(ap, void *);
    }
    va_end(ap);
    // The closing zero needs a place as well, so a document of 100 bytes needs a buffer of 101.
    // The result is the length without that zero.
    if (!buffer || ub4(doc->text.size()) >= length) {
        if (err)
            *err = 1;
        return 0;
    }
    std::memcpy(buffer, doc->text.constData(), size_t(doc->text.size()));
    buffer[doc->text.size()] = 0;
    if (err)
        *err = 0;
    return ub4(doc->text.size());
}

// Parses the "buffer" of "buffer_length" bytes into a document of the context; NULL and a
// nonzero error when it is not well-formed XML.
OCIXmlNode *XmlLoadDom(OCIXmlCtx *ctx, int *err, ...)
{
    const char *buffer = nullptr;
    size_t length = 0;
    bool lengthGiven = false;
    QByteArray encoding;
    va_list ap;
    va_start(ap, err);
    // Reads the same kind of pairs as XmlSaveDom. lengthGiven is kept apart from the length so
    // that a missing length is refused while a length of 0 goes on to the parser.
    while (const char *prop = va_arg(ap, const char *)) {
        if (std::strcmp(prop, "buffer") == 0) {
            buffer = va_arg(ap, const char *);
        } else if (std::strcmp(prop, "buffer_length") == 0) {
            length = va_arg(ap, size_t);
            lengthGiven = true;
        } else if (std::strcmp(prop, "input_encoding") == 0) {
            encoding = va_arg(ap, const char *);
        } else {
            (void)va_arg(ap, void *);
        }
    }
    va_end(ap);
    const auto fail = [&](int code) -> OCIXmlNode * {
        if (err)
            *err = code;
        return nullptr;
    };
    if (!As<XmlCtx>(ctx, kXmlCtx) || !buffer || !lengthGiven)
        return fail(2);
    // Text is kept as UTF-8, so a document announced in another encoding is refused. Leaving the
    // encoding out is allowed.
    if (!encoding.isEmpty() && encoding.toUpper() != "UTF-8" && encoding.toUpper() != "UTF8")
        return fail(3);
    const QByteArray text(buffer, qsizetype(length));
    QXmlStreamReader reader(text);
    // Reads to the end just to find out whether the document is well formed. No tree is built: the
    // text is stored as it came, so saving it returns the same bytes.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return fail(1);
    auto *doc = new XmlDoc;
    doc->text = text;
    // Marks the document as one of the XML context, so that OCIObjectFree refuses it and
    // XmlFreeDocument accepts it. Each instance thus has one function that frees it.
    doc->loaded = true;
    if (err)
        *err = 0;
    return reinterpret_cast<OCIXmlNode *>(static_cast<Obj *>(doc));
}

void XmlFreeDocument(OCIXmlCtx *ctx, OCIXmlNode *node)
{
    XmlDoc *doc = As<XmlDoc>(node, kXmlDoc);
    // Instances of the object cache are left alone here, as is a document passed with a wrong
    // context. The call has no result, so the client is not told.
    if (As<XmlCtx>(ctx, kXmlCtx) && doc && doc->loaded)
        delete doc;
}

} // extern "C"
#endif
