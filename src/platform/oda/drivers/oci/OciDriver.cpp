// The Oracle client driver: IDriver/IConnection/IStatement over the OCI functions of a client
// library loaded from the session's Oracle home.
#include "platform/oda/drivers/oci/OciDriver.h"
#include "platform/oda/OraTimeStamp.h"

#include "platform/oda/OdaDriver.h"
#include "platform/oda/FetchCells.h"
#include "platform/oda/OraSqlParser.h"
#include "platform/oda/drivers/oci/OciLibrary.h"
#include "platform/oda/drivers/oci/OciValues.h"

#include <QRegularExpression>
#include <array>
#include <atomic>
#include <functional>
#include <climits>
#include <cstring>

namespace oda::oci {

namespace {

// Chosen once in open(): Utf8 unless the connection is made without Unicode and its character set
// name does not contain "UTF8". Conn::enc() and Conn::dec() go by it.
enum class Codec { Utf8, Latin1 };

// Rows asked for with the execute of a select, set in prepare(). It is independent of the batch
// size given to fetch(), so changing it alters round trips and not results.
constexpr ub4 kPrefetchRows = 100;

// The handles of one logon. Shared by the connection, its statements and its LOB values, so that
// whichever goes last frees them.
struct Conn
{
    // Keeps the library loaded as long as f is used: f points into this object's function table,
    // and the destructor below still calls through it. Members go only after the destructor's body
    // has run.
    std::shared_ptr<const OciLibrary> lib;
    const OciFunctions *f = nullptr;
    // Parent of the other handles and descriptors, so it is made first and freed last.
    OCIEnv *env = nullptr;
    OCIError *err = nullptr;
    OCIError *breakErr = nullptr; // the break comes from another thread: never share an error handle
    OCIServer *srv = nullptr;
    OCISvcCtx *svc = nullptr;
    OCISession *usr = nullptr;
    // attached and begun record how far open() got. When a later step throws, the destructor
    // undoes just what was done.
    bool attached = false;
    bool begun = false;
    // Set by error() on a connection-lost code and by the failover callback on an abort, and not
    // cleared again: a lost Conn stays lost. Atomic because isAlive() and breakExecution() may
    // read it from another thread.
    std::atomic<bool> dead{false};
    // A count and not a flag, because guards nest: execute() holds one while bindOne() reads a LOB
    // parameter, and that read takes its own.
    std::atomic<int> busy{0};
    Codec codec = Codec::Utf8;
    QString user;
    // May be empty. Its result is heeded only for the Error event, where true asks the client to
    // try the failover again.
    std::function<bool(FailoverEvent)> onFailover;

    // Both are filled on demand by ensureXml(), which has to run before any XMLTYPE define or bind
    // uses them.
    OCIType *xmlType = nullptr;  // SYS.XMLTYPE, pinned for the session
    OCIXmlCtx *xmlCtx = nullptr; // made on the first XMLTYPE value

    // Takes things down in the reverse of the order open() built them. Each step tests its handle
    // or flag, since a logon that failed half way leaves the later ones null or false.
    ~Conn()
    {
        // The XML context was made from the environment, service context and error handle, so it
        // goes while all of them still exist.
        if (xmlCtx)
            f->OCIXmlDbFreeXmlCtx(xmlCtx);
        // Ending the session needs the service, error and session handles, so this comes before
        // the frees. The status is ignored here and on the detach: the line may already be gone,
        // and a destructor has nobody to report to.
        if (begun)
            f->OCISessionEnd(svc, err, usr, OCI_DEFAULT);
        if (attached)
            f->OCIServerDetach(srv, err, OCI_DEFAULT);
        if (usr)
            f->OCIHandleFree(usr, OCI_HTYPE_SESSION);
        if (svc)
            f->OCIHandleFree(svc, OCI_HTYPE_SVCCTX);
        if (srv)
            f->OCIHandleFree(srv, OCI_HTYPE_SERVER);
        if (breakErr)
            f->OCIHandleFree(breakErr, OCI_HTYPE_ERROR);
        if (err)
            f->OCIHandleFree(err, OCI_HTYPE_ERROR);
        if (env)
            f->OCIHandleFree(env, OCI_HTYPE_ENV);
    }

    // Text sent to the client goes through here. With Latin1 each UTF-16 unit becomes one byte,
    // which is why CharOffset() can take byte and character offsets as equal in that mode.
    QByteArray enc(const QString &s) const { return codec == Codec::Utf8 ? s.toUtf8() : s.toLatin1(); }
    QString dec(const char *p, qsizetype n) const
    {
        return codec == Codec::Utf8 ? QString::fromUtf8(p, n) : QString::fromLatin1(p, n);
    }

    // The type code must be the one that belongs to H, as nothing checks the cast. On failure
    // check() throws before the assignment, so h stays null and the destructor skips it.
    template <typename H> void alloc(H *&h, ub4 type)
    {
        void *p = nullptr;
        check(f->OCIHandleAlloc(env, &p, type, 0, nullptr));
        h = static_cast<H *>(p);
    }

    // The error of the last failed call on an error handle.
    EOraError error(sword rc, OCIError *e, int offset = -1)
    {
        // This status comes without an error record, so it gets its own text before OCIErrorGet is
        // tried.
        if (rc == OCI_INVALID_HANDLE)
            return EOraError(0, QStringLiteral("The Oracle client rejected a handle (OCI_INVALID_HANDLE)"));
        // Zeroed first, so that code 0 and an empty message remain when the client fills in
        // nothing; strnlen() then finds the end in either case.
        sb4 code = 0;
        char buf[3072] = {};
        f->OCIErrorGet(e ? e : err, 1, nullptr, &code, reinterpret_cast<OraText *>(buf), sizeof buf, OCI_HTYPE_ERROR);
        QString msg = dec(buf, qsizetype(strnlen(buf, sizeof buf))).trimmed();
        // Without a code and a text the caller still gets the raw status number to go by.
        if (code == 0 && msg.isEmpty())
            msg = QStringLiteral("The Oracle client call failed with status %1").arg(rc);
        // A side effect that callers count on: from here on ensureAlive() refuses every further
        // call, and isAlive() calls error() just to have this line decide.
        if (EOraError::IsConnectionLost(code))
            dead = true;
        // Returned and not thrown, so that open() can read a warning out of it and failure() can
        // reset the line before the throw.
        return EOraError(int(code), msg, offset);
    }
    // Success with info passes, so a caller that wants the warning has to test the status itself.
    // Every other status throws, OCI_NO_DATA included, which is why fetch() does not use this. A
    // null e means the shared error handle; a call made with another handle must pass that one.
    void check(sword rc, OCIError *e = nullptr)
    {
        if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO)
            throw error(rc, e);
    }
    // The type and the XML context that XMLTYPE values need; a clear error when the client has no
    // XML DB support. `what` names the column or parameter.
    void ensureXml(const QString &what, bool bind)
    {
        // Binding needs more client functions than fetching does, so a client may be able to show
        // an XMLTYPE column and still be unable to take a parameter.
        if (bind ? !f->hasXmlBinds() : !f->hasXml())
            throw EOraError(0, bind ? QStringLiteral("The Oracle client %1 has no XML DB support (OCIBindObject, XmlLoadDom, "
                                                     "XmlFreeDocument), so the XMLTYPE parameter %2 cannot be bound; "
                                                     "pass it as a CLOB and convert it with XMLTYPE()")
                                          .arg(lib->path(), what)
                                    : QStringLiteral("The Oracle client %1 has no XML DB support (OCIXmlDbInitXmlCtx, XmlSaveDom), "
                                                     "so the XMLTYPE column %2 cannot be fetched; select it with XMLSERIALIZE")
                                          .arg(lib->path(), what));
        // Looked up once and then reused by each later column and parameter of this session.
        if (!xmlType) {
            // The lengths passed below, 3 and 7, count these names without their ending zero.
            static const char schema[] = "SYS", name[] = "XMLTYPE";
            check(f->OCITypeByName(env, err, svc, reinterpret_cast<const OraText *>(schema), 3,
                                   reinterpret_cast<const OraText *>(name), 7, nullptr, 0, OCI_DURATION_SESSION,
                                   OCI_TYPEGET_HEADER, &xmlType));
        }
        // The function returns a pointer and no status, so null is the only sign of failure. Once
        // made, the context stays until the destructor frees it.
        if (!xmlCtx) {
            xmlCtx = f->OCIXmlDbInitXmlCtx(env, svc, err, nullptr, 0);
            if (!xmlCtx)
                throw EOraError(0, QStringLiteral("The Oracle client could not make its XML context"));
        }
    }

    // A document of the XML context from XML text, for an XMLTYPE parameter; the parser's error
    // names the parameter.
    OCIXmlNode *xmlDocument(const QString &text, const QString &param)
    {
        // The text goes as UTF-8 whatever the client's character set, and says so.
        const QByteArray utf8 = text.toUtf8();
        int xerr = 0;
        // The options are a variable argument list of name and value pairs that ends at a null
        // pointer. The compiler converts nothing there, so the casts to size_t and void * are
        // needed to give each argument the width the client reads.
        OCIXmlNode *doc = f->XmlLoadDom(xmlCtx, &xerr, "buffer", utf8.constData(), "buffer_length", size_t(utf8.size()),
                                        "input_encoding", "UTF-8", static_cast<void *>(nullptr));
        // A document can come back together with an error code. It is freed here, because the
        // caller gets an exception and would have no pointer to free.
        if (!doc || xerr != 0) {
            if (doc)
                f->XmlFreeDocument(xmlCtx, doc);
            throw EOraError(31011, EOraError::Format(31011, QStringLiteral("XML parsing failed: the value of the XMLTYPE parameter %1 "
                                                                          "is not well-formed XML (XML error %2)")
                                                                .arg(param)
                                                                .arg(xerr)));
        }
        // The caller owns the document: bindOne() keeps it in Bind::xmlOwn and
        // freeBindDescriptors() gives it back to the context.
        return doc;
    }

    // The XML text of a fetched XMLTYPE instance.
    QString xmlText(OCIXmlNode *node)
    {
        // Starts at 64 KB and grows fourfold, so small documents are written once and a large one
        // takes few rounds: 64 KB, 256 KB, 1 MB and so on, reaching 1 GB at the eighth try.
        std::vector<char> buf(64 * 1024);
        for (;;) {
            int xerr = 0;
            const ub4 n = f->XmlSaveDom(xmlCtx, &xerr, node, "buffer", buf.data(), "buffer_length", buf.size(), static_cast<void *>(nullptr));
            // A result that fills the buffer to the last byte cannot be told from a cut one, so
            // only a shorter one is accepted.
            if (xerr == 0 && n < buf.size())
                return dec(buf.data(), qsizetype(n));
            // Ends the growth: a try that does not fit in 1 GB is the last, so the loop cannot go
            // on asking for memory.
            if (buf.size() >= (size_t(1) << 30))
                throw EOraError(0, QStringLiteral("An XMLTYPE value is larger than 1 GB and cannot be shown"));
            buf.resize(buf.size() * 4); // too small: the document is written again into a larger one
        }
    }

    // Looks at the flag only and makes no round trip. A line that broke unnoticed is found by the
    // next client call, whose error sets the flag.
    void ensureAlive() const
    {
        if (dead)
            throw EOraError(3114, EOraError::Format(3114, QStringLiteral("not connected to ORACLE")));
    }
};

// The client library's failover callback: runs on the thread of the call that met the failover.
sb4 FailoverCallback(void *, void *, void *ctx, ub4, ub4 event)
{
    // The context is the plain Conn pointer given in open(). It stays valid because the server
    // handle that carries the callback is freed by that same Conn's destructor.
    auto *c = static_cast<Conn *>(ctx);
    FailoverEvent e;
    switch (event) {
    case OCI_FO_BEGIN: e = FailoverEvent::Begin; break;
    case OCI_FO_END: e = FailoverEvent::End; break;
    case OCI_FO_ABORT: e = FailoverEvent::Abort; break;
    case OCI_FO_REAUTH: e = FailoverEvent::Reauth; break;
    case OCI_FO_ERROR: e = FailoverEvent::Error; break;
    // Leaves before e is read, so e has a value wherever it is used below.
    default: return 0;
    }
    // Done before the handler runs, so a handler that asks about the connection already finds it
    // dead.
    if (event == OCI_FO_ABORT)
        c->dead = true; // the server is gone and no other one took over
    try {
        // An empty handler counts as "do not retry".
        const bool retry = c->onFailover && c->onFailover(e);
        // A retry is an answer to OCI_FO_ERROR alone; for the other events the handler is just
        // told and the client goes on.
        return event == OCI_FO_ERROR && retry ? OCI_FO_RETRY : 0;
    } catch (...) {
        return 0; // nothing may unwind through the client library
    }
}

// Counts a call in flight, so that a ping never runs beside it.
struct Busy
{
    // Held as a local, so the count also drops when a client call throws. The reference needs a
    // Conn that outlives the guard, which the shared pointer of the calling object provides.
    explicit Busy(Conn &c) : m_c(c) { ++m_c.busy; }
    ~Busy() { --m_c.busy; }
    Conn &m_c;
};

// A LOB value that reads from the server when asked and keeps nothing of what it read, so each
// call costs round trips. Its share in the Conn keeps the session open even after the statement
// and the connection object are gone.
class OciLob : public ILobLocator
{
public:
    // Takes over the locator. The national flag becomes the character set form that every read
    // passes along.
    OciLob(std::shared_ptr<Conn> c, OCILobLocator *loc, bool character, bool national)
        : m_c(std::move(c)), m_loc(loc), m_char(character), m_form(national ? SQLCS_NCHAR : SQLCS_IMPLICIT)
    {
    }
    // m_c is released only after this body, so the environment the descriptor belongs to still
    // exists.
    ~OciLob() override { m_c->f->OCIDescriptorFree(m_loc, OCI_DTYPE_LOB); }

    // Counts bytes for a binary LOB and characters for a character LOB. The two read methods
    // depend on that difference.
    qint64 length() override
    {
        m_c->ensureAlive();
        Busy b(*m_c);
        oraub8 len = 0;
        m_c->check(m_c->f->OCILobGetLength2(m_c->svc, m_c->err, m_loc, &len));
        return qint64(len);
    }
    // Total and offset are in bytes here. LOB offsets start at 1: a value of 600 KB is read at
    // offsets 1, 262145 and 524289, as 256, 256 and 88 KB.
    QByteArray readBytes() override
    {
        const qint64 total = length();
        Busy b(*m_c);
        QByteArray out;
        out.reserve(total);
        oraub8 offset = 1;
        std::vector<char> buf(256 * 1024);
        while (out.size() < total) {
            // Goes in as the amount wanted and comes back as the amount read, so it has to be set
            // again in each round.
            oraub8 bytes = buf.size(), chars = 0;
            m_c->check(m_c->f->OCILobRead2(m_c->svc, m_c->err, m_loc, &bytes, &chars, offset, buf.data(), buf.size(),
                                           OCI_ONE_PIECE, nullptr, nullptr, 0, m_form));
            // A read that brings nothing would repeat at the same offset for good, so the loop
            // ends and what has arrived is returned.
            if (bytes == 0)
                break;
            out.append(buf.data(), qsizetype(bytes));
            offset += bytes;
        }
        return out;
    }
    QString readText() override
    {
        // A binary LOB asked for as text is taken as UTF-8, whatever codec the connection uses.
        if (!m_char)
            return QString::fromUtf8(readBytes());
        qint64 remaining = length();
        Busy b(*m_c);
        QString out;
        oraub8 offset = 1;
        constexpr oraub8 kChars = 64 * 1024;
        // Four bytes for each character, the longest UTF-8 sequence, so a full round of 64K
        // characters fits.
        std::vector<char> buf(kChars * 4);
        while (remaining > 0) {
            // With a character count given and the byte count 0, the amount is in characters. A
            // value of 150000 characters comes as 65536, 65536 and 18928, and no round ends inside
            // a character.
            oraub8 chars = std::min<oraub8>(kChars, oraub8(remaining)), bytes = 0;
            m_c->check(m_c->f->OCILobRead2(m_c->svc, m_c->err, m_loc, &bytes, &chars, offset, buf.data(), buf.size(),
                                           OCI_ONE_PIECE, nullptr, nullptr, 0, m_form));
            if (chars == 0)
                break;
            out += m_c->dec(buf.data(), qsizetype(bytes));
            // Advances by the count the client reports and not by bytes or by the length of the
            // decoded text, since the LOB's offset is in its own characters.
            offset += chars;
            remaining -= qint64(chars);
        }
        return out;
    }

private:
    std::shared_ptr<Conn> m_c;
    OCILobLocator *m_loc;
    bool m_char;
    ub1 m_form;
};

// Maps a described column to its type. The character set form separates the national variants of
// the three character types; for the rest it plays no part.
OraType TypeOf(ub2 dty, ub1 form)
{
    const bool n = form == SQLCS_NCHAR;
    switch (dty) {
    case SQLT_CHR: return n ? OraType::NVarchar2 : OraType::Varchar2;
    case SQLT_AFC: return n ? OraType::NChar : OraType::Char;
    case SQLT_NUM: return OraType::Number;
    case SQLT_IBFLOAT: return OraType::BinaryFloat;
    case SQLT_IBDOUBLE: return OraType::BinaryDouble;
    case SQLT_DAT: return OraType::Date;
    case SQLT_TIMESTAMP: return OraType::Timestamp;
    case SQLT_TIMESTAMP_TZ: return OraType::TimestampTZ;
    case SQLT_TIMESTAMP_LTZ: return OraType::TimestampLTZ;
    case SQLT_INTERVAL_YM: return OraType::IntervalYM;
    case SQLT_INTERVAL_DS: return OraType::IntervalDS;
    case SQLT_BIN: return OraType::Raw;
    case SQLT_LBI: return OraType::LongRaw;
    case SQLT_LNG: return OraType::Long;
    case SQLT_CLOB: return n ? OraType::NClob : OraType::Clob;
    case SQLT_BLOB: return OraType::Blob;
    case SQLT_BFILEE: return OraType::BFile;
    case SQLT_RID: case SQLT_RDD: case SQLT_INTERNAL_ROWID: return OraType::RowId;
    case SQLT_URID: return OraType::URowId;
    // Any object type lands here; describe() then reads the type's name and turns XMLTYPE into a
    // type of its own.
    case SQLT_NTY: return OraType::Object;
    case SQLT_RSET: return OraType::Cursor;
    // describe() still lists such a column; define() is what refuses it, with the column's name,
    // once rows are wanted.
    default: return OraType::Unknown;
    }
}

QString TypeNameOf(OraType t, const ColumnDesc &d)
{
    switch (t) {
    case OraType::Varchar2: return QStringLiteral("VARCHAR2");
    case OraType::NVarchar2: return QStringLiteral("NVARCHAR2");
    case OraType::Char: return QStringLiteral("CHAR");
    case OraType::NChar: return QStringLiteral("NCHAR");
    // Oracle describes FLOAT as a binary precision with scale -127, and a plain NUMBER as
    // precision 0 with the same scale. So 126 with -127 gives FLOAT, and 0 with -127 gives NUMBER.
    case OraType::Number: return d.precision && d.scale == -127 ? QStringLiteral("FLOAT") : QStringLiteral("NUMBER");
    case OraType::BinaryFloat: return QStringLiteral("BINARY_FLOAT");
    case OraType::BinaryDouble: return QStringLiteral("BINARY_DOUBLE");
    case OraType::Date: return QStringLiteral("DATE");
    case OraType::Timestamp: return QStringLiteral("TIMESTAMP");
    case OraType::TimestampTZ: return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    case OraType::TimestampLTZ: return QStringLiteral("TIMESTAMP WITH LOCAL TIME ZONE");
    case OraType::IntervalYM: return QStringLiteral("INTERVAL YEAR TO MONTH");
    case OraType::IntervalDS: return QStringLiteral("INTERVAL DAY TO SECOND");
    case OraType::Raw: return QStringLiteral("RAW");
    case OraType::LongRaw: return QStringLiteral("LONG RAW");
    case OraType::Long: return QStringLiteral("LONG");
    case OraType::Clob: return QStringLiteral("CLOB");
    case OraType::NClob: return QStringLiteral("NCLOB");
    case OraType::Blob: return QStringLiteral("BLOB");
    case OraType::BFile: return QStringLiteral("BFILE");
    case OraType::RowId: return QStringLiteral("ROWID");
    case OraType::URowId: return QStringLiteral("UROWID");
    case OraType::Cursor: return QStringLiteral("REF CURSOR");
    // Object types do not come this way, as describe() takes their name from the server.
    default: return QStringLiteral("UNDEFINED");
    }
}

// The fallback of prepare() for text whose kind ParseStatementKind() could not tell.
StatementKind KindOfStmtType(ub2 t)
{
    switch (t) {
    case OCI_STMT_SELECT: return StatementKind::Select;
    case OCI_STMT_UPDATE: return StatementKind::Update;
    case OCI_STMT_DELETE: return StatementKind::Delete;
    case OCI_STMT_INSERT: return StatementKind::Insert;
    case OCI_STMT_MERGE: return StatementKind::Merge;
    case OCI_STMT_BEGIN: case OCI_STMT_DECLARE: return StatementKind::PlSqlBlock;
    case OCI_STMT_CALL: return StatementKind::Call;
    case OCI_STMT_CREATE: case OCI_STMT_DROP: case OCI_STMT_ALTER: return StatementKind::Ddl;
    // A statement of unknown kind is not parsed ahead in prepare(), and execute() runs it once
    // like any other that is no select.
    default: return StatementKind::Unknown;
    }
}

// A byte offset into the UTF-8 text sent, as a character offset into the statement.
int CharOffset(const QByteArray &sent, int byteOffset, Codec codec)
{
    // Zero and negative values mean that there is no position and pass unchanged.
    if (byteOffset <= 0)
        return byteOffset;
    const QByteArray head = sent.left(byteOffset);
    // Decoding only the bytes before the error counts the characters there. In SELECT 'é', x the
    // second quote is followed by byte offset 11, but é took two bytes, so the result is 10.
    return int(codec == Codec::Utf8 ? QString::fromUtf8(head).size() : head.size());
}

// A local QDateTime costs a mktime() each time one is made, far more than the fetch of the
// cell; fetched dates repeat, so a date column keeps the values of the last distinct ones.
class DateMemo
{
public:
    // The reference points into the table and holds until a later call puts another date in that
    // slot, so callers copy it at once.
    const QDateTime &value(const ub1 *d)
    {
        // The seven bytes are shifted in behind the leading 1, so two different dates never share
        // a key: the bytes 78 7E 01 0F 01 01 01 in hex give 0x01787E010F010101.
        quint64 key = 1; // never 0, so that an empty entry never matches
        for (int i = 0; i < 7; ++i)
            key = (key << 8) | d[i];
        // The multiplication lets the low bytes, such as the seconds, reach the top bits, and the
        // shift keeps the top 8 as an index from 0 to 255.
        Entry &e = m_entries[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
        // Each date has one possible slot. When two dates fall on the same one the later replaces
        // the earlier, which costs a new decode and cannot give a wrong value, as the full key is
        // compared.
        if (e.key != key) {
            e.key = key;
            e.value = DecodeDate(d);
        }
        return e.value;
    }

private:
    static constexpr int kBits = 8;
    struct Entry
    {
        quint64 key = 0;
        QDateTime value;
    };
    // Allocated in full with the first date of a column, 256 entries; append() and value()
    // therefore make a DateMemo only when a date column has a value that is not null.
    std::vector<Entry> m_entries = std::vector<Entry>(size_t(1) << kBits);
};

// One result column's define buffers, sized for a fetch of `capacity` rows.
struct Column
{
    // The column's type as described. What the buffers hold is told by dty, and decoding and
    // freeing go by that.
    OraType type = OraType::Unknown;
    // The external type asked of the client, often not the column's own: intervals and rowids are
    // fetched as characters, and BINARY_FLOAT as a double.
    ub2 dty = 0;
    sb4 width = 0;
    // Not 0 when each row has a descriptor in descs. The same code allocates them and must free
    // them.
    ub4 descType = 0;
    bool national = false;
    // Set for LONG and LONG RAW, which have no fixed size: buf stays empty and the data gathers in
    // pieces.
    bool dynamic = false;
    // One block for all rows; row r starts at r * width.
    std::vector<char> buf;
    // One per row, with -1 for null. An XMLTYPE column does not use it, so there it keeps the 0
    // set by define().
    std::vector<sb2> ind;
    // Bytes the client wrote for each row, needed because buf holds no ending zeros.
    std::vector<ub2> rlen;
    std::vector<ub2> rcode;
    // One descriptor, statement handle or object address per row, depending on dty. The column
    // owns what is in here until value() hands it on.
    std::vector<void *> descs;
    std::unique_ptr<DateMemo> dates;
    std::vector<void *> objInds; // XMLTYPE: each instance's null indicator
    OCIDefine *def = nullptr;
    // LONG and LONG RAW arrive in pieces through the define callback.
    std::vector<QByteArray> pieces;
    // The client gets this field's address and writes the real length of the piece into it after
    // LongPiece() has returned.
    ub4 pieceLen = 0;
    // Row whose newest piece still has its full reserved size, or -1 when there is none.
    int pendingRow = -1;
    qsizetype pendingStart = 0;

    // Cuts the newest piece to the length that arrived. That length is known only after the
    // callback has returned, so this runs at the start of the next callback and once more after
    // the fetch, for the last piece.
    void commitPiece()
    {
        // For a value of 150000 bytes whose first two pieces came full, the third starts at 131072
        // and reserves up to 196608; with pieceLen 18928 the array is cut back to 150000.
        if (pendingRow >= 0)
            pieces[size_t(pendingRow)].resize(pendingStart + qsizetype(pieceLen));
        pendingRow = -1;
    }
};

// The client calls this for room for the next piece of a row. It finishes the piece before, grows
// that row's array and hands out the new tail along with the row's indicator, so nulls are seen as
// in other columns.
sb4 LongPiece(void *ctx, OCIDefine *, ub4 iter, void **bufpp, ub4 **alenp, ub1 *piecep, void **indp, ub2 **rcodep)
{
    // The address of an element of m_cols, registered by define(), so that vector must not be
    // resized while the define is in use.
    auto &c = *static_cast<Column *>(ctx);
    c.commitPiece();
    // A row beyond the batch has no array to write to; the error status makes the fetch fail.
    if (iter >= c.pieces.size())
        return OCI_ERROR;
    QByteArray &data = c.pieces[iter];
    // The slot may still hold the value of the same row number in the batch before.
    if (*piecep == OCI_FIRST_PIECE || *piecep == OCI_ONE_PIECE)
        data.clear();
    constexpr qsizetype kPiece = 64 * 1024;
    c.pendingRow = int(iter);
    c.pendingStart = data.size();
    // Growing may move the array, so the address for the client is taken only after this.
    data.resize(data.size() + kPiece);
    c.pieceLen = ub4(kPiece);
    *bufpp = data.data() + c.pendingStart;
    *alenp = &c.pieceLen;
    *indp = &c.ind[iter];
    *rcodep = &c.rcode[iter];
    return OCI_CONTINUE;
}

// One bind's buffer for the duration of one execute.
struct Bind
{
    // Points into the caller's vector; out values are written through it when execute() has run
    // the statement.
    BindParam *param = nullptr;
    ub2 dty = SQLT_CHR;
    // The in value's bytes, and for an out parameter the room the result is written to. Its
    // address is given to the client, so it must not be resized between the bind and the execute.
    QByteArray data;
    sb2 ind = 0;
    // Used for out and in/out parameters: the in value's length before the execute, and the length
    // the server returned after it.
    ub2 alen = 0;
    ub2 rcode = 0;
    // True for every direction but In, so in/out parameters take the out path too.
    bool out = false;
    OCIBind *handle = nullptr;
    // Owned here, and freed with tsType, which has to be the type it was allocated with.
    OCIDateTime *ts = nullptr;
    ub4 tsType = OCI_DTYPE_TIMESTAMP; // a value with a zone binds WITH TIME ZONE
    OCIStmt *cursor = nullptr; // a REF CURSOR out bind's handle until the value takes it
    // XMLTYPE: the instance bound (ours from the XML context, or one the client put in its object
    // cache for an out value) and the pointer to its null indicator.
    OCIXmlNode *xml = nullptr;
    OCIXmlNode *xmlOwn = nullptr; // the document we made for the in value
    // Our own indicator for an in value. The client reads it through xmlIndp, whose address is
    // what gets bound.
    sb2 xmlInd = OCI_IND_NOTNULL;
    sb2 *xmlIndp = nullptr;
};

// Two passes, so that an exact name wins over one that differs in case: with "Id" and "ID" both
// present each finds its own. Within a pass the first match is taken, and null means there is
// none.
BindParam *FindParam(std::vector<BindParam> &params, const QString &name)
{
    for (BindParam &p : params)
        if (p.name == name)
            return &p;
    for (BindParam &p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// One statement from prepare() through execute() to fetch(). The handle and the define buffers
// survive close() and a new execute(), so repeated runs reuse them; prepare() and the destructor
// drop everything through release(). A statement made around a REF CURSOR starts out as executed
// and can only be described and fetched.
class OciStatement : public IStatement
{
public:
    explicit OciStatement(std::shared_ptr<Conn> c) : m_c(std::move(c)) {}
    // A REF CURSOR the server opened into an allocated statement handle: owned, ready to fetch.
    OciStatement(std::shared_ptr<Conn> c, OCIStmt *cursor) : m_c(std::move(c)), m_st(cursor), m_allocated(true)
    {
        // A cursor from the server is a running query: marked executed, it skips the describe-only
        // call in describe(), and marked open, fetch() will read it.
        m_kind = StatementKind::Select;
        m_open = m_executed = true;
    }
    ~OciStatement() override { release(); }

    void prepare(const QString &sql) override
    {
        m_c->ensureAlive();
        Busy b(*m_c);
        release();
        m_sql = sql;
        // Kept as sent, because the server gives the place of an error as an offset into these
        // bytes.
        m_sent = m_c->enc(sql);
        // A handle from this call must go back through OCIStmtRelease, unlike one from
        // OCIHandleAlloc; m_allocated tells release() which it is.
        m_c->check(m_c->f->OCIStmtPrepare2(m_c->svc, &m_st, m_c->err, reinterpret_cast<const OraText *>(m_sent.constData()),
                                           ub4(m_sent.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT));
        ub2 type = 0;
        m_c->f->OCIAttrGet(m_st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, m_c->err);
        m_kind = ParseStatementKind(sql);
        // The parser's answer comes first, and the client's statement type is used only when the
        // parser has none.
        if (m_kind == StatementKind::Unknown)
            m_kind = KindOfStmtType(type);
        if (m_kind == StatementKind::Select) {
            // The first rows come back with the execute: one round trip less per query.
            ub4 prefetch = kPrefetchRows;
            // The status is ignored: without the setting rows still arrive, just with more round
            // trips.
            m_c->f->OCIAttrSet(m_st, OCI_HTYPE_STMT, &prefetch, 0, OCI_ATTR_PREFETCH_ROWS, m_c->err);
        }
        // A parse on the server finds syntax errors now; DDL is never sent, as parsing it runs it.
        if (m_kind == StatementKind::Select || IsDmlKind(m_kind) || m_kind == StatementKind::PlSqlBlock
            || m_kind == StatementKind::Call) {
            // Zero iterations and parse only, so nothing is run and no binds are needed yet. A
            // failure leaves the handle in m_st, and the next prepare() or the destructor releases
            // it.
            const sword rc = m_c->f->OCIStmtExecute(m_c->svc, m_st, m_c->err, 0, 0, nullptr, nullptr, OCI_PARSE_ONLY);
            if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO)
                throw failure(rc);
        }
    }

    StatementKind kind() const override { return m_kind; }

    QStringList bindNames() const override
    {
        // Before a prepare() there is no statement to ask, and the answer is an empty list.
        if (!m_st)
            return {};
        // Names beyond the first 512 are not reported, and execute() then does not bind them.
        constexpr ub4 kMax = 512;
        std::vector<OraText *> names(kMax), inds(kMax);
        std::vector<ub1> nameLens(kMax), indLens(kMax), dups(kMax);
        std::vector<OCIBind *> handles(kMax);
        sb4 found = 0;
        const sword rc = m_c->f->OCIStmtGetBindInfo(m_st, m_c->err, kMax, 1, &found, names.data(), nameLens.data(), inds.data(),
                                                    indLens.data(), dups.data(), handles.data());
        if (rc == OCI_NO_DATA || rc != OCI_SUCCESS)
            return {};
        QStringList out;
        // The client reports a negative count when there are more binds than the arrays hold,
        // hence the absolute value and the cap.
        const int n = std::min<int>(std::abs(found), int(kMax));
        // A name used twice is listed at each place with the later ones flagged, so :ID, :ID,
        // :NAME gives ID and NAME. Binding by name needs it once.
        for (int i = 0; i < n; ++i)
            if (!dups[size_t(i)])
                out << m_c->dec(reinterpret_cast<const char *>(names[size_t(i)]), nameLens[size_t(i)]);
        return out;
    }

    void execute(std::vector<BindParam> &params) override
    {
        m_c->ensureAlive();
        if (!m_st)
            throw EOraError(1003, EOraError::Format(1003, QStringLiteral("no statement parsed")));
        // Such a handle has no statement text of its own that could be executed.
        if (m_allocated)
            throw EOraError(0, QStringLiteral("A REF CURSOR is opened by the statement that returns it and cannot be run again"));
        Busy b(*m_c);
        closeCursor();
        m_rows = 0;
        m_warning = 0;
        freeBindDescriptors(); // those of a run that failed
        m_binds.clear();
        const QStringList names = bindNames();
        // The client is given addresses inside each Bind and uses them during the execute. With
        // the room reserved up front the vector does not move its elements while more are added.
        m_binds.reserve(size_t(names.size()));
        for (const QString &name : names) {
            BindParam *p = FindParam(params, name);
            if (!p)
                continue; // the server reports ORA-01008 for it
            m_binds.emplace_back();
            // The entry is in the vector before it is filled, so when this throws, the descriptors
            // it has so far are freed by the next run or by release().
            bindOne(m_binds.back(), *p, name);
        }
        // A select runs with zero iterations, as its define buffers do not exist yet; fetch() gets
        // the rows. Everything else runs once.
        const ub4 iters = m_kind == StatementKind::Select ? 0 : 1;
        const sword rc = m_c->f->OCIStmtExecute(m_c->svc, m_st, m_c->err, iters, 0, nullptr, nullptr, OCI_DEFAULT);
        // On failure the parameters keep their old values, as the out values are copied only
        // further down.
        if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO)
            throw failure(rc);
        // Success with a warning, such as a PL/SQL unit created with compile errors. Only the code
        // is kept, for warningCode().
        if (rc == OCI_SUCCESS_WITH_INFO) {
            sb4 code = 0;
            char buf[512] = {};
            m_c->f->OCIErrorGet(m_c->err, 1, nullptr, &code, reinterpret_cast<OraText *>(buf), sizeof buf, OCI_HTYPE_ERROR);
            m_warning = int(code);
        }
        for (Bind &bd : m_binds)
            if (bd.cursor) {
                // The new statement takes over the handle. For a null cursor the parameter becomes
                // empty and the handle stays in bd, where freeBindDescriptors() frees it.
                bd.param->value = bd.ind == -1 ? QVariant() : QVariant::fromValue(CursorPtr(std::make_shared<OciStatement>(m_c, bd.cursor)));
                if (bd.ind != -1)
                    bd.cursor = nullptr; // the value owns it now
            } else if (bd.out) {
                bd.param->value = outValue(bd);
            }
        // Only after the loop above, because outValue() reads from these descriptors and
        // instances.
        freeBindDescriptors();
        if (m_kind == StatementKind::Select) {
            m_open = true;
            m_eof = false;
            m_executed = true;
        } else {
            // Rows the statement changed. For a select m_rows stays 0 here and grows with each
            // fetch().
            ub4 count = 0;
            m_c->f->OCIAttrGet(m_st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, m_c->err);
            m_rows = count;
        }
    }

    std::vector<ColumnDesc> describe() override
    {
        m_c->ensureAlive();
        if (!m_st || m_kind != StatementKind::Select)
            return {};
        // The list holds until the next prepare(), as the text, and so its columns, stay the same
        // over repeated runs.
        if (m_described)
            return m_desc;
        Busy b(*m_c);
        // Without a run the server is asked to describe only. After an execute the columns are
        // already known to the handle, and the extra call is saved.
        if (!m_executed) {
            const sword rc = m_c->f->OCIStmtExecute(m_c->svc, m_st, m_c->err, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY);
            if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO)
                throw failure(rc);
        }
        ub4 count = 0;
        m_c->check(m_c->f->OCIAttrGet(m_st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, m_c->err));
        m_desc.clear();
        m_forms.clear();
        // Positions start at 1 in the client, so column i ends up at index i - 1 in m_desc and
        // m_forms.
        for (ub4 i = 1; i <= count; ++i) {
            void *p = nullptr;
            m_c->check(m_c->f->OCIParamGet(m_st, OCI_HTYPE_STMT, m_c->err, &p, i));
            ColumnDesc d;
            ub2 dty = 0, size = 0, charSize = 0;
            sb2 precision = 0;
            sb1 scale = 0;
            // Reads of single attributes are not checked, so these starting values stand where one
            // fails: such a column counts as nullable and of the implicit character set form.
            ub1 nullable = 1, charUsed = 0, form = 0;
            OraText *name = nullptr;
            ub4 nameLen = 0;
            // The client writes through an untyped pointer, so each variable must have the width
            // of its attribute; a wider or narrower one would be filled wrongly or overrun.
            const auto get = [&](void *v, ub4 attr) { m_c->f->OCIAttrGet(p, OCI_DTYPE_PARAM, v, nullptr, attr, m_c->err); };
            get(&dty, OCI_ATTR_DATA_TYPE);
            get(&size, OCI_ATTR_DATA_SIZE);
            get(&precision, OCI_ATTR_PRECISION);
            get(&scale, OCI_ATTR_SCALE);
            get(&nullable, OCI_ATTR_IS_NULL);
            get(&charUsed, OCI_ATTR_CHAR_USED);
            get(&charSize, OCI_ATTR_CHAR_SIZE);
            get(&form, OCI_ATTR_CHARSET_FORM);
            // The name's memory belongs to the parameter descriptor, so it is copied into a
            // QString before that descriptor is freed at the end of the loop.
            m_c->f->OCIAttrGet(p, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, m_c->err);
            d.name = name ? m_c->dec(reinterpret_cast<const char *>(name), qsizetype(nameLen)) : QString();
            d.type = TypeOf(dty, form);
            d.dataSize = size;
            d.charSemantics = charUsed != 0;
            d.precision = precision;
            d.scale = scale;
            d.nullable = nullable != 0;
            switch (d.type) {
            case OraType::Varchar2: case OraType::NVarchar2: case OraType::Char: case OraType::NChar:
                // VARCHAR2(10 CHAR) in an AL32UTF8 database has a data size of 40 and a character
                // size of 10, and gives 10. The byte size stands in when no character size is
                // reported.
                d.charLength = charSize ? charSize : size;
                break;
            default:
                break;
            }
            if (d.type == OraType::Object) {
                OraText *tn = nullptr;
                ub4 tnLen = 0;
                m_c->f->OCIAttrGet(p, OCI_DTYPE_PARAM, &tn, &tnLen, OCI_ATTR_TYPE_NAME, m_c->err);
                d.typeName = tn ? m_c->dec(reinterpret_cast<const char *>(tn), qsizetype(tnLen)) : QStringLiteral("OBJECT");
                // The name may come with or without its owner.
                if (d.typeName == QLatin1String("XMLTYPE") || d.typeName == QLatin1String("SYS.XMLTYPE"))
                    d.type = OraType::XmlType;
            } else {
                d.typeName = TypeNameOf(d.type, d);
            }
            m_c->f->OCIDescriptorFree(p, OCI_DTYPE_PARAM);
            m_desc.push_back(d);
            // Kept apart from the description because define() needs it again and hands its
            // address to the client.
            m_forms.push_back(form);
        }
        // Set only at the end: when a column throws, the next call starts over with cleared lists.
        m_described = true;
        return m_desc;
    }

    // Gets up to maxRows rows in one call and appends them to out, row by row. Returns the number
    // of rows, with 0 for no open cursor, for the end of the data and for a maxRows of 0 or less.
    int fetch(RowBlock &out, int maxRows) override
    {
        m_c->ensureAlive();
        if (!m_open || m_eof || maxRows <= 0)
            return 0;
        // define() works from m_desc and m_forms, so they have to be filled first.
        describe();
        Busy b(*m_c);
        // Buffers made for a larger batch also serve a smaller one; only a larger request makes
        // them anew.
        if (m_cols.empty() || m_capacity < maxRows)
            define(maxRows);
        // A fetch that failed may have left a piece unfinished, and it must not be cut into this
        // batch's data.
        for (Column &c : m_cols)
            if (c.dynamic)
                c.pendingRow = -1;
        const sword rc = m_c->f->OCIStmtFetch2(m_st, m_c->err, ub4(maxRows), OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        // The end can come together with rows, so this is no early return. With 250 rows and
        // batches of 100, the calls give 100, 100 and 50, the last with OCI_NO_DATA, and the next
        // one returns 0 without asking the client.
        if (rc == OCI_NO_DATA)
            m_eof = true;
        else if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
            // After an error the cursor counts as closed, and later calls return 0 until the
            // statement is run again.
            m_open = false;
            throw failure(rc);
        }
        ub4 n = 0;
        m_c->f->OCIAttrGet(m_st, OCI_HTYPE_STMT, &n, nullptr, OCI_ATTR_ROWS_FETCHED, m_c->err);
        const int cols = int(m_cols.size());
        out.columnCount = cols;
        out.values.reserve(out.values.size() + size_t(n) * size_t(cols));
        // The last piece of the batch has no further callback to trim it, so this is done before
        // any value is read.
        for (Column &c : m_cols)
            if (c.dynamic)
                c.commitPiece();
        // Values lie row after row: column k of this batch's row r is at r * cols + k from where
        // the batch starts.
        std::vector<QVariant> &values = out.values;
        for (ub4 r = 0; r < n; ++r)
            for (Column &c : m_cols)
                append(values, c, r);
        m_rows += n;
        return int(n);
    }

    qint64 rowsAffected() const override { return m_rows; }
    void close() override { closeCursor(); }
    int warningCode() const override { return m_warning; }

private:
    // Builds the error of a failed statement call with its place in the text. Callers throw the
    // result.
    EOraError failure(sword rc)
    {
        ub2 offset = 0;
        m_c->f->OCIAttrGet(m_st, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, m_c->err);
        // An offset of 0 is passed on as -1, meaning that no place is known.
        EOraError e = m_c->error(rc, m_c->err, offset > 0 ? CharOffset(m_sent, offset, m_c->codec) : -1);
        // Error 1013 is a call cancelled by breakExecution(). The reset uses the same error
        // handle, so it comes after the text has been read from it.
        if (e.ErrorCode() == 1013)
            m_c->f->OCIReset(m_c->svc, m_c->err); // after a break the line is reset before the next call
        return e;
    }

    // Changes flags only. The handle, the description and the buffers stay for another run, and
    // m_rows keeps its count for rowsAffected().
    void closeCursor()
    {
        m_open = false;
        m_eof = false;
        m_executed = false;
    }

    // Each slot is freed in the way its kind requires: objects back to the cache, cursors as
    // statement handles, the rest as descriptors. Empty slots are skipped, such as XMLTYPE ones
    // that value() has already emptied.
    void freeColumns()
    {
        for (Column &c : m_cols)
            for (void *d : c.descs)
                if (d && c.dty == SQLT_NTY)
                    m_c->f->OCIObjectFree(m_c->env, m_c->err, d, OCI_OBJECTFREE_FORCE);
                else if (d && c.dty == SQLT_RSET)
                    m_c->f->OCIHandleFree(d, OCI_HTYPE_STMT);
                else if (d)
                    m_c->f->OCIDescriptorFree(d, c.descType);
        m_cols.clear();
        // Together with the empty list this makes the next fetch() define again.
        m_capacity = 0;
    }

    // Clears each pointer it frees, so a second call, as when release() follows execute(), does
    // nothing.
    void freeBindDescriptors()
    {
        for (Bind &bd : m_binds) {
            if (bd.ts) {
                m_c->f->OCIDescriptorFree(bd.ts, bd.tsType);
                bd.ts = nullptr;
            }
            // A cursor is still here when it was null or when its execute failed; one that went to
            // a value was taken out before.
            if (bd.cursor) {
                m_c->f->OCIHandleFree(bd.cursor, OCI_HTYPE_STMT);
                bd.cursor = nullptr;
            }
            // An out value the client made in its cache goes back there; our own document to the context.
            if (bd.xml && bd.xml != bd.xmlOwn)
                m_c->f->OCIObjectFree(m_c->env, m_c->err, bd.xml, OCI_OBJECTFREE_FORCE);
            // xml and xmlOwn may be the same document, and the test above makes sure it is freed
            // once, here.
            if (bd.xmlOwn)
                m_c->f->XmlFreeDocument(m_c->xmlCtx, bd.xmlOwn);
            bd.xml = bd.xmlOwn = nullptr;
            bd.xmlIndp = nullptr;
        }
    }

    // Brings the object back to the state before prepare(). Buffers and bind descriptors go before
    // the statement they were attached to.
    void release()
    {
        freeColumns();
        freeBindDescriptors();
        m_binds.clear();
        // An allocated cursor handle is freed; a prepared statement is released, which lets the
        // client keep it in its statement cache.
        if (m_st && m_allocated)
            m_c->f->OCIHandleFree(m_st, OCI_HTYPE_STMT);
        else if (m_st)
            m_c->f->OCIStmtRelease(m_st, m_c->err, nullptr, 0, OCI_DEFAULT);
        m_st = nullptr;
        m_allocated = false;
        m_described = false;
        m_desc.clear();
        closeCursor();
    }

    static ParamType Infer(const BindParam &p)
    {
        // A type the caller gave wins; only Unknown is worked out from the value.
        if (p.type != ParamType::Unknown)
            return p.type;
        switch (p.value.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Bool:
            return ParamType::Integer;
        case QMetaType::Double: case QMetaType::Float: return ParamType::Float;
        case QMetaType::QDate: return ParamType::Date;
        case QMetaType::QDateTime: return ParamType::DateTime;
        case QMetaType::QByteArray: return ParamType::Raw;
        // Whatever is not recognised goes as text.
        default: return IsTimeStamp(p.value) ? ParamType::Timestamp : ParamType::String;
        }
    }

    // Names come from bindNames(). ID gives :ID, while MyId gives :"MyId", because without the
    // quotes the server would read it as MYID.
    QByteArray Placeholder(const QString &name) const
    {
        // A name the server keeps in mixed case was written quoted.
        static const QRegularExpression plain(QStringLiteral("^[A-Z0-9_$#]+$"));
        return m_c->enc(plain.match(name).hasMatch() ? QLatin1Char(':') + name : QStringLiteral(":\"%1\"").arg(name));
    }

    // Fills bd from the parameter and attaches it to the statement. bd must already be at its
    // final address, as the client keeps pointers to its fields until the execute. XMLTYPE and
    // cursor parameters bind on their own and return early; the others share the code at the end.
    void bindOne(Bind &bd, BindParam &p, const QString &name)
    {
        bd.param = &p;
        bd.out = p.direction != ParamDirection::In;
        const bool null = p.value.isNull() || !p.value.isValid();
        bd.ind = null ? -1 : 0;
        QVariant v = p.value;
        // A LOB value is read into memory here and then bound as plain bytes or text. Only an
        // explicit Blob type makes it bytes.
        if (v.canConvert<LobLocatorPtr>() && v.typeId() == qMetaTypeId<LobLocatorPtr>()) {
            const LobLocatorPtr lob = v.value<LobLocatorPtr>();
            v = lob ? (p.type == ParamType::Blob ? QVariant(lob->readBytes()) : QVariant(lob->readText())) : QVariant();
        }
        const ParamType type = Infer(p);
        qsizetype capacity = 0;
        ub1 form = SQLCS_IMPLICIT;
        switch (type) {
        case ParamType::Integer:
        case ParamType::Float: {
            // This number format carries its own length in its first byte, so outValue() needs no
            // length for it.
            bd.dty = SQLT_VNU;
            bd.data = QByteArray(kNumberSize, '\0');
            ub1 *n = reinterpret_cast<ub1 *>(bd.data.data());
            if (!null) {
                bool ok = true;
                // Unsigned values are not listed and go through their text below, since a large
                // 64-bit one would not fit a signed integer.
                if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool)
                    EncodeNumber(v.toLongLong(), n);
                else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                    ok = EncodeNumber(v.toDouble(), n);
                else
                    ok = EncodeNumber(v.toString(), n);
                if (!ok)
                    throw EOraError(1722, EOraError::Format(1722, QStringLiteral("invalid number")));
            }
            capacity = kNumberSize;
            break;
        }
        case ParamType::Date:
        case ParamType::DateTime: {
            // Seven bytes with no room for a fraction of a second; a value that needs one has to
            // be bound as a timestamp.
            bd.dty = SQLT_DAT;
            bd.data = QByteArray(7, '\0');
            if (!null) {
                // A date without a time means the start of that day.
                const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                EncodeDate(dt, reinterpret_cast<ub1 *>(bd.data.data()));
            }
            capacity = 7;
            break;
        }
        case ParamType::Timestamp: {
            // Every fractional digit; a value with a zone goes as WITH TIME ZONE with its offset.
            const TOraTimeStamp t = null ? TOraTimeStamp() : TimeStampOf(v);
            // Refused before the descriptor is allocated. A null value is let through, as its
            // indicator says all there is to say.
            if (!null && !t.IsValid())
                throw EOraError(1861, EOraError::Format(1861, QStringLiteral("literal does not match format string")));
            bd.dty = t.HasZone() ? SQLT_TIMESTAMP_TZ : SQLT_TIMESTAMP;
            bd.tsType = t.HasZone() ? OCI_DTYPE_TIMESTAMP_TZ : OCI_DTYPE_TIMESTAMP;
            void *d = nullptr;
            m_c->check(m_c->f->OCIDescriptorAlloc(m_c->env, &d, bd.tsType, 0, nullptr));
            // Stored at once, so that it is freed even if building the value below throws.
            bd.ts = static_cast<OCIDateTime *>(d);
            if (!null) {
                const QTime tm = t.Time();
                QByteArray zone = t.ZoneText().trimmed().toLatin1();
                m_c->check(m_c->f->OCIDateTimeConstruct(m_c->env, m_c->err, bd.ts, sb2(t.Date().year()), ub1(t.Date().month()),
                                                        ub1(t.Date().day()), ub1(tm.hour()), ub1(tm.minute()), ub1(tm.second()),
                                                        ub4(t.Nanos()), zone.isEmpty() ? nullptr : reinterpret_cast<OraText *>(zone.data()),
                                                        size_t(zone.size())));
            }
            // An out parameter binds the data buffer, so the buffer has to hold the descriptor's
            // address. An in parameter binds bd.ts directly.
            bd.data = QByteArray(reinterpret_cast<const char *>(&bd.ts), sizeof bd.ts);
            capacity = sizeof bd.ts;
            break;
        }
        case ParamType::Raw:
        case ParamType::Blob:
            bd.dty = type == ParamType::Blob ? SQLT_LBI : SQLT_BIN;
            bd.data = null ? QByteArray() : v.toByteArray();
            // Room for a result: the caller's size if it gave one, otherwise 32767, the most a
            // PL/SQL RAW holds, and at least the length of the in value.
            capacity = std::max<qsizetype>(bd.data.size(), p.size > 0 ? p.size : 32767);
            break;
        case ParamType::Xml: {
            // Errors name the parameter as the caller wrote it.
            m_c->ensureXml(p.name, true);
            if (!null) {
                bd.xmlOwn = m_c->xmlDocument(v.toString(), p.name);
                bd.xml = bd.xmlOwn;
            }
            // An out parameter without an in value gets its instance from the client's object cache.
            bd.xmlInd = null ? OCI_IND_NULL : OCI_IND_NOTNULL;
            // Null as in value needs our indicator to say so. For an out parameter that starts as
            // null the pointer stays null, and the client points it at an indicator of its own.
            bd.xmlIndp = null && bd.out ? nullptr : &bd.xmlInd;
            bd.dty = SQLT_NTY;
            const QByteArray placeholder = Placeholder(name);
            // The first step makes the bind handle with no buffer at all; the second one,
            // OCIBindObject, gives it the type and the addresses and cannot work without that
            // handle.
            m_c->check(m_c->f->OCIBindByName(m_st, &bd.handle, m_c->err, reinterpret_cast<const OraText *>(placeholder.constData()),
                                             sb4(placeholder.size()), nullptr, 0, SQLT_NTY, nullptr, nullptr, nullptr, 0, nullptr,
                                             OCI_DEFAULT));
            m_c->check(m_c->f->OCIBindObject(bd.handle, m_c->err, m_c->xmlType, reinterpret_cast<void **>(&bd.xml), nullptr,
                                             reinterpret_cast<void **>(&bd.xmlIndp), nullptr));
            return;
        }
        case ParamType::Cursor: {
            if (p.direction == ParamDirection::In)
                throw EOraError(0, QStringLiteral("The REF CURSOR parameter %1 can only be an out parameter").arg(name));
            // The server opens the cursor into a statement handle of ours.
            void *h = nullptr;
            m_c->check(m_c->f->OCIHandleAlloc(m_c->env, &h, OCI_HTYPE_STMT, 0, nullptr));
            bd.cursor = static_cast<OCIStmt *>(h);
            bd.dty = SQLT_RSET;
            // An out cursor normally has an empty value, which set the indicator to -1 above. Left
            // so, execute() could take the opened cursor for a null one.
            bd.ind = 0;
            const QByteArray placeholder = Placeholder(name);
            // The buffer is the field that holds the handle, not the handle itself.
            m_c->check(m_c->f->OCIBindByName(m_st, &bd.handle, m_c->err, reinterpret_cast<const OraText *>(placeholder.constData()),
                                             sb4(placeholder.size()), &bd.cursor, 0, SQLT_RSET, &bd.ind, nullptr, nullptr, 0,
                                             nullptr, OCI_DEFAULT));
            return;
        }
        case ParamType::WideString:
            form = SQLCS_NCHAR;
            [[fallthrough]];
        default:
            // Clob text is bound as LONG, as plain character binds are limited in length.
            bd.dty = type == ParamType::Clob ? SQLT_LNG : SQLT_CHR;
            bd.data = null ? QByteArray() : m_c->enc(v.toString());
            // The caller's size counts characters, and one may take four bytes: size 100 gives 400
            // bytes. Without a size the room is 32767 bytes, the limit of a PL/SQL VARCHAR2.
            capacity = std::max<qsizetype>(bd.data.size(), p.size > 0 ? qsizetype(p.size) * 4 : 32767);
            break;
        }
        const QByteArray placeholder = Placeholder(name);
        if (bd.out) {
            // Out values come back in the buffer; their length field is 16 bits wide.
            capacity = std::min<qsizetype>(std::max<qsizetype>(capacity, 1), 65535);
            // An in/out value beyond 65535 bytes is refused, as the resize below would cut it.
            if (bd.data.size() > capacity)
                throw EOraError(1461, EOraError::Format(1461, QStringLiteral("can bind a LONG value only for insert into a LONG column")));
            // Taken before the buffer grows to its full capacity; afterwards the size would no
            // longer tell the in value's length.
            bd.alen = ub2(bd.data.size());
            bd.data.resize(capacity);
            m_c->check(m_c->f->OCIBindByName(m_st, &bd.handle, m_c->err, reinterpret_cast<const OraText *>(placeholder.constData()),
                                             sb4(placeholder.size()), bd.data.data(), sb4(capacity), bd.dty, &bd.ind, &bd.alen,
                                             &bd.rcode, 0, nullptr, OCI_DEFAULT));
        } else {
            if (bd.data.isEmpty())
                bd.data.resize(1);
            const sb4 size = bd.ind == -1 ? 0 : sb4(bd.ts ? capacity : bd.data.size());
            // A timestamp is passed as the address of the variable holding its descriptor, other
            // values as their bytes.
            void *value = bd.ts ? static_cast<void *>(&bd.ts) : static_cast<void *>(bd.data.data());
            m_c->check(m_c->f->OCIBindByName(m_st, &bd.handle, m_c->err, reinterpret_cast<const OraText *>(placeholder.constData()),
                                             sb4(placeholder.size()), value, size, bd.dty, &bd.ind, nullptr, nullptr, 0,
                                             nullptr, OCI_DEFAULT));
        }
        // The form is an attribute of the bind handle, so it can be set only after the bind has
        // made one. It marks the text as national characters.
        if (form == SQLCS_NCHAR)
            m_c->check(m_c->f->OCIAttrSet(bd.handle, OCI_HTYPE_BIND, &form, 0, OCI_ATTR_CHARSET_FORM, m_c->err));
    }

    // Turns what the server left in a bind into the parameter's value. Cursors do not come here,
    // as execute() hands those over itself.
    QVariant outValue(const Bind &bd) const
    {
        // Tested first because an XMLTYPE bind has an indicator of its own and leaves bd.ind
        // unused.
        if (bd.dty == SQLT_NTY) {
            if (!bd.xml || (bd.xmlIndp && *bd.xmlIndp == OCI_IND_NULL))
                return QVariant();
            return QVariant(m_c->xmlText(bd.xml));
        }
        if (bd.ind == -1)
            return QVariant();
        const char *p = bd.data.constData();
        switch (bd.dty) {
        case SQLT_VNU: return NumberVariant(reinterpret_cast<const ub1 *>(p));
        case SQLT_DAT: return QVariant(DecodeDate(reinterpret_cast<const ub1 *>(p)));
        case SQLT_TIMESTAMP: case SQLT_TIMESTAMP_TZ: return timestampValue(bd.ts, bd.tsType);
        // The buffer is as large as its capacity, and alen tells how much of it the server filled;
        // the text case below goes by it as well.
        case SQLT_BIN: case SQLT_LBI: return QVariant(QByteArray(p, bd.alen));
        default: return QVariant(m_c->dec(p, bd.alen));
        }
    }

    QVariant timestampValue(void *d, ub4 descType) const
    {
        sb2 y = 0;
        ub1 mo = 0, dd = 0, h = 0, mi = 0, s = 0;
        ub4 fsec = 0;
        auto *dt = static_cast<OCIDateTime *>(d);
        m_c->check(m_c->f->OCIDateTimeGetDate(m_c->env, m_c->err, dt, &y, &mo, &dd));
        m_c->check(m_c->f->OCIDateTimeGetTime(m_c->env, m_c->err, dt, &h, &mi, &s, &fsec));
        // The client hands the fraction in nanoseconds: all of it is kept.
        const QDate date(y, mo, dd);
        // Seconds since midnight: 13:45:30 gives (13 * 60 + 45) * 60 + 30 = 49530.
        const int secs = (h * 60 + mi) * 60 + s;
        if (descType == OCI_DTYPE_TIMESTAMP_TZ) {
            sb1 th = 0, tm = 0;
            // If the offset cannot be read, the value is still returned with its date and time,
            // just without a zone.
            if (m_c->f->OCIDateTimeGetTimeZoneOffset(m_c->env, m_c->err, dt, &th, &tm) == OCI_SUCCESS)
                return QVariant::fromValue(TOraTimeStamp(date, secs, int(fsec), true, th * 3600 + (th < 0 ? -tm : tm) * 60));
        }
        return QVariant::fromValue(TOraTimeStamp(date, secs, int(fsec)));
    }

    // Builds the buffers for batches of the given number of rows and attaches one to each column
    // of m_desc. The client keeps the addresses, so none of the vectors may grow or move until
    // freeColumns().
    void define(int capacity)
    {
        freeColumns();
        m_capacity = capacity;
        // Sized once before the loop, because LongPiece() is registered with the address of an
        // element.
        m_cols.resize(m_desc.size());
        for (size_t i = 0; i < m_desc.size(); ++i) {
            const ColumnDesc &d = m_desc[i];
            Column &c = m_cols[i];
            c.type = d.type;
            c.national = m_forms[i] == SQLCS_NCHAR;
            switch (d.type) {
            case OraType::Varchar2: case OraType::NVarchar2: case OraType::Char: case OraType::NChar:
                c.dty = SQLT_CHR;
                // Each byte of the database's character set may become up to four in the client's.
                // VARCHAR2(4000) takes 16000 bytes a row, so 100 rows need 1.6 MB. The minimum of
                // 1 covers columns described with size 0.
                c.width = std::max(1, std::max(d.dataSize, d.charLength) * 4);
                break;
            case OraType::Number:
                c.dty = SQLT_VNU;
                c.width = kNumberSize;
                break;
            case OraType::BinaryFloat: case OraType::BinaryDouble:
                // Both binary types arrive as a double, so value() has one case for them.
                c.dty = SQLT_BDOUBLE;
                c.width = sizeof(double);
                break;
            case OraType::Date:
                c.dty = SQLT_DAT;
                c.width = 7;
                break;
            case OraType::Timestamp: case OraType::TimestampTZ: case OraType::TimestampLTZ:
                c.dty = d.type == OraType::Timestamp ? SQLT_TIMESTAMP : d.type == OraType::TimestampTZ ? SQLT_TIMESTAMP_TZ : SQLT_TIMESTAMP_LTZ;
                c.descType = d.type == OraType::Timestamp ? OCI_DTYPE_TIMESTAMP
                    : d.type == OraType::TimestampTZ      ? OCI_DTYPE_TIMESTAMP_TZ
                                                          : OCI_DTYPE_TIMESTAMP_LTZ;
                c.width = sizeof(void *);
                break;
            case OraType::IntervalYM: case OraType::IntervalDS:
                // The client writes intervals as text.
                c.dty = SQLT_CHR;
                c.width = 64;
                break;
            case OraType::Raw:
                c.dty = SQLT_BIN;
                c.width = std::max(1, d.dataSize);
                break;
            case OraType::RowId: case OraType::URowId:
                c.dty = SQLT_CHR;
                // Rowids are fetched as text too; a UROWID can be far longer than a plain ROWID,
                // hence the room.
                c.width = 4000;
                break;
            case OraType::Long: case OraType::LongRaw:
                // The type given is that of one piece, characters or bytes, and value() tells the
                // two apart by it.
                c.dty = d.type == OraType::Long ? SQLT_CHR : SQLT_BIN;
                c.dynamic = true;
                break;
            case OraType::Clob: case OraType::NClob: case OraType::Blob:
                c.dty = d.type == OraType::Blob ? SQLT_BLOB : SQLT_CLOB;
                c.descType = OCI_DTYPE_LOB;
                c.width = sizeof(void *);
                break;
            case OraType::XmlType:
                // Throws here, with the column's name, when the client lacks XML support, and
                // otherwise makes sure that xmlType is set for the define below.
                m_c->ensureXml(d.name, false);
                c.dty = SQLT_NTY;
                break;
            case OraType::Cursor:
                // A CURSOR expression: the server opens each row's cursor into a handle of ours.
                c.dty = SQLT_RSET;
                c.width = sizeof(void *);
                break;
            default:
                // BFILE and object types other than XMLTYPE end here. One such column stops the
                // whole fetch, while describe() still works.
                throw EOraError(0, QStringLiteral("The column %1 has the type %2, which the Oracle client driver cannot fetch")
                                       .arg(d.name, d.typeName));
            }
            const size_t rows = size_t(capacity);
            c.ind.assign(rows, 0);
            c.rlen.assign(rows, 0);
            c.rcode.assign(rows, 0);
            // The client counts columns from 1.
            const ub4 pos = ub4(i + 1);
            if (c.dynamic) {
                c.pieces.assign(rows, QByteArray());
                // No buffer and the largest size: the data comes through the callback registered
                // next, and INT_MAX sets no lower limit on a value's length.
                m_c->check(m_c->f->OCIDefineByPos(m_st, &c.def, m_c->err, pos, nullptr, INT_MAX, c.dty, nullptr, nullptr, nullptr,
                                                  OCI_DYNAMIC_FETCH));
                m_c->check(m_c->f->OCIDefineDynamic(c.def, m_c->err, &c, &LongPiece));
                continue;
            }
            if (c.dty == SQLT_NTY) {
                // Instances arrive in the object cache; the arrays get their addresses.
                c.descs.assign(rows, nullptr);
                c.objInds.assign(rows, nullptr);
                // As with parameters, the plain define makes the handle and the object define adds
                // the type and the arrays.
                m_c->check(m_c->f->OCIDefineByPos(m_st, &c.def, m_c->err, pos, nullptr, 0, SQLT_NTY, nullptr, nullptr, nullptr,
                                                  OCI_DEFAULT));
                m_c->check(m_c->f->OCIDefineObject(c.def, m_c->err, m_c->xmlType, c.descs.data(), nullptr, c.objInds.data(), nullptr));
                continue;
            }
            if (c.dty == SQLT_RSET) {
                c.descs.assign(rows, nullptr);
                // One statement handle for each row, since every row brings a cursor of its own.
                for (void *&h : c.descs)
                    m_c->check(m_c->f->OCIHandleAlloc(m_c->env, &h, OCI_HTYPE_STMT, 0, nullptr));
                // The buffer is the array of handles itself, and width is the step from one row's
                // pointer to the next.
                m_c->check(m_c->f->OCIDefineByPos(m_st, &c.def, m_c->err, pos, c.descs.data(), c.width, c.dty, c.ind.data(),
                                                  nullptr, nullptr, OCI_DEFAULT));
            } else if (c.descType) {
                c.descs.assign(rows, nullptr);
                // Descriptors have to exist before the fetch, as the client fills them and does
                // not make them.
                for (void *&dp : c.descs)
                    m_c->check(m_c->f->OCIDescriptorAlloc(m_c->env, &dp, c.descType, 0, nullptr));
                m_c->check(m_c->f->OCIDefineByPos(m_st, &c.def, m_c->err, pos, c.descs.data(), c.width, c.dty, c.ind.data(),
                                                  nullptr, nullptr, OCI_DEFAULT));
            } else {
                // One block for all rows, zeroed; with rlen the client reports how much of each
                // row's part it used.
                c.buf.assign(rows * size_t(c.width), 0);
                m_c->check(m_c->f->OCIDefineByPos(m_st, &c.def, m_c->err, pos, c.buf.data(), c.width, c.dty, c.ind.data(),
                                                  c.rlen.data(), c.rcode.data(), OCI_DEFAULT));
            }
            // The form is set on the define handle, so it comes after the define has made it.
            if (c.national)
                m_c->f->OCIAttrSet(c.def, OCI_HTYPE_DEFINE, &m_forms[i], 0, OCI_ATTR_CHARSET_FORM, m_c->err);
        }
    }

    // value(c, r) made in its place at the end of out: the common cells build their value in the
    // vector, with no temporary QVariant to move and destroy.
    void append(std::vector<QVariant> &out, Column &c, ub4 r)
    {
        // Holds for every kind of column but XMLTYPE, whose entries here stay 0; those go on to
        // value(), which looks at their own indicators.
        if (c.ind[r] == -1) {
            out.emplace_back();
            return;
        }
        const char *p = c.buf.empty() ? nullptr : c.buf.data() + size_t(r) * size_t(c.width);
        switch (c.dty) {
        case SQLT_VNU: {
            qlonglong integer = 0;
            double real = 0;
            switch (NumberScalar(reinterpret_cast<const ub1 *>(p), integer, real)) {
            case NumberKind::Integer: out.emplace_back(integer); return;
            case NumberKind::Double: out.emplace_back(real); return;
            // A number that fits neither form is left to value(), which decodes it in full.
            case NumberKind::Other: break;
            }
            break;
        }
        case SQLT_DAT:
            if (!c.dates)
                c.dates = std::make_unique<DateMemo>();
            out.emplace_back(c.dates->value(reinterpret_cast<const ub1 *>(p)));
            return;
        case SQLT_CHR: case SQLT_AFC:
            if (!c.dynamic) {
                const ub2 len = c.rlen[r];
                // One character below 0x80 is the same in both codecs, so flags such as Y and N
                // skip the decoding.
                if (len == 1 && static_cast<unsigned char>(p[0]) < 0x80) {
                    out.emplace_back(AsciiChar(static_cast<unsigned char>(p[0])));
                    return;
                }
                AppendText(out, m_c->dec(p, len));
                return;
            }
            // LONG text lies in pieces and not in buf, so value() makes it.
            break;
        default:
            break;
        }
        out.push_back(value(c, r));
    }

    // Makes one cell's value, for the types that append() does not build in place. It is not a
    // plain read: XMLTYPE and cursor cells give up what their slot holds, so each may be read just
    // once per fetch.
    QVariant value(Column &c, ub4 r)
    {
        if (c.ind[r] == -1)
            return QVariant();
        const char *p = c.buf.empty() ? nullptr : c.buf.data() + size_t(r) * size_t(c.width);
        switch (c.dty) {
        case SQLT_VNU: return NumberVariant(reinterpret_cast<const ub1 *>(p));
        case SQLT_BDOUBLE: {
            double d = 0;
            // Copied byte by byte because the character buffer makes no promise that a double in
            // it is aligned.
            std::memcpy(&d, p, sizeof d);
            return QVariant(d);
        }
        case SQLT_DAT:
            if (!c.dates)
                c.dates = std::make_unique<DateMemo>();
            return QVariant(c.dates->value(reinterpret_cast<const ub1 *>(p)));
        case SQLT_TIMESTAMP: case SQLT_TIMESTAMP_TZ: case SQLT_TIMESTAMP_LTZ: return timestampValue(c.descs[r], c.descType);
        case SQLT_NTY: {
            void *obj = c.descs[r];
            // Either a missing instance or a null indicator means null. The instance may exist in
            // both cases and is freed below regardless.
            const bool null = !obj || (c.objInds[r] && *static_cast<const sb2 *>(c.objInds[r]) == OCI_IND_NULL);
            QVariant v = null ? QVariant() : QVariant(m_c->xmlText(static_cast<OCIXmlNode *>(obj)));
            // Each fetch brings new instances: this one is done with.
            if (obj)
                m_c->f->OCIObjectFree(m_c->env, m_c->err, obj, OCI_OBJECTFREE_FORCE);
            // Emptied so that freeColumns() does not free the same instance a second time.
            c.descs[r] = nullptr;
            c.objInds[r] = nullptr;
            return v;
        }
        case SQLT_RSET: {
            // The row's cursor goes to the value; its slot gets a fresh handle for the next fetch.
            void *fresh = nullptr;
            // Allocated before the old handle is taken out, so that if this throws the slot still
            // owns a handle.
            m_c->check(m_c->f->OCIHandleAlloc(m_c->env, &fresh, OCI_HTYPE_STMT, 0, nullptr));
            auto *cursor = static_cast<OCIStmt *>(c.descs[r]);
            c.descs[r] = fresh;
            return QVariant::fromValue(CursorPtr(std::make_shared<OciStatement>(m_c, cursor)));
        }
        case SQLT_CLOB: case SQLT_BLOB: {
            void *copy = nullptr;
            // The next fetch writes over the row's locator, while the value may be kept for long,
            // so the value gets a copy of its own.
            m_c->check(m_c->f->OCIDescriptorAlloc(m_c->env, &copy, OCI_DTYPE_LOB, 0, nullptr));
            auto *dst = static_cast<OCILobLocator *>(copy);
            const sword rc = m_c->f->OCILobLocatorAssign(m_c->svc, m_c->err, static_cast<OCILobLocator *>(c.descs[r]), &dst);
            if (rc != OCI_SUCCESS) {
                m_c->f->OCIDescriptorFree(copy, OCI_DTYPE_LOB);
                m_c->check(rc);
            }
            // From here the OciLob owns the copy. Only the locator is held; the content is read
            // when someone asks for it.
            return QVariant::fromValue(LobLocatorPtr(std::make_shared<OciLob>(m_c, dst, c.dty == SQLT_CLOB, c.national)));
        }
        default:
            break;
        }
        if (c.dynamic) {
            const QByteArray &data = c.pieces[r];
            // Already cut to its real length by commitPiece(), so the array's size is the value's
            // size.
            return c.dty == SQLT_BIN ? QVariant(data) : QVariant(m_c->dec(data.constData(), data.size()));
        }
        if (c.dty == SQLT_BIN)
            return QVariant(QByteArray(p, c.rlen[r]));
        return QVariant(m_c->dec(p, c.rlen[r]));
    }

    std::shared_ptr<Conn> m_c;
    OCIStmt *m_st = nullptr;
    bool m_allocated = false; // a cursor's handle, freed rather than released to the cache
    QString m_sql;
    QByteArray m_sent;
    StatementKind m_kind = StatementKind::Unknown;
    // m_open says that there are rows to fetch and m_eof that they have ended; m_executed lets
    // describe() skip its own call, and m_described marks m_desc as complete. All but m_described
    // are cleared by closeCursor().
    bool m_open = false, m_eof = false, m_executed = false, m_described = false;
    // Rows changed for a statement that is no select, rows fetched so far for a select.
    qint64 m_rows = 0;
    int m_warning = 0;
    std::vector<ColumnDesc> m_desc;
    // Runs parallel to m_desc, with one character set form per column. The client gets addresses
    // into it.
    std::vector<ub1> m_forms;
    std::vector<Column> m_cols;
    // Rows the buffers in m_cols can take, 0 when there are none.
    int m_capacity = 0;
    // Holds the binds of the latest run. After a failed one they still own descriptors, until the
    // next execute() or release().
    std::vector<Bind> m_binds;
};

// Takes the last five-part number, as newer servers give the release first and the full version
// after it: "Release 19.0.0.0.0 ... Version 19.3.0.0.0" gives 19.3.0.0.0. A banner without one
// gives an empty string.
QString VersionFromBanner(const QString &banner)
{
    static const QRegularExpression re(QStringLiteral("(\\d+\\.\\d+\\.\\d+\\.\\d+\\.\\d+)"));
    QString last;
    for (auto it = re.globalMatch(banner); it.hasNext();)
        last = it.next().captured(1);
    return last;
}

// The connection handed out after a logon. It shares the Conn with its statements and their LOB
// values, so destroying this object ends the session only when none of them is left.
class OciConnection : public IConnection
{
public:
    // The version is read once here. If that fails the logon still stands, and banner and version
    // stay empty.
    OciConnection(std::shared_ptr<Conn> c, LogonInfo info) : m_c(std::move(c)), m_info(std::move(info))
    {
        char buf[1024] = {};
        if (m_c->f->OCIServerVersion(m_c->svc, m_c->err, reinterpret_cast<OraText *>(buf), sizeof buf, ub1(OCI_HTYPE_SVCCTX))
            == OCI_SUCCESS)
            m_banner = m_c->dec(buf, qsizetype(strnlen(buf, sizeof buf))).trimmed();
        m_version = VersionFromBanner(m_banner);
    }

    std::unique_ptr<IStatement> createStatement() override
    {
        m_c->ensureAlive();
        return std::make_unique<OciStatement>(m_c);
    }
    void commit() override
    {
        m_c->ensureAlive();
        Busy b(*m_c);
        m_c->check(m_c->f->OCITransCommit(m_c->svc, m_c->err, OCI_DEFAULT));
    }
    void rollback() override
    {
        m_c->ensureAlive();
        Busy b(*m_c);
        m_c->check(m_c->f->OCITransRollback(m_c->svc, m_c->err, OCI_DEFAULT));
    }
    // Meant to be called while another thread waits in a client call, so it takes no Busy guard
    // and uses the error handle kept for it. The interrupted call then fails with error 1013,
    // which OciStatement::failure() handles.
    void breakExecution() override
    {
        if (!m_c->dead)
            m_c->f->OCIBreak(m_c->svc, m_c->breakErr);
    }
    QString serverVersion() const override { return m_version; }
    QString serverVersionBanner() const override { return m_banner; }
    LogonInfo logonInfo() const override { return m_info; }
    void changePassword(const QString &oldPassword, const QString &newPassword) override
    {
        m_c->ensureAlive();
        Busy b(*m_c);
        // The name is the one given at logon, kept in the Conn for this.
        const QByteArray u = m_c->enc(m_c->user), o = m_c->enc(oldPassword), n = m_c->enc(newPassword);
        m_c->check(m_c->f->OCIPasswordChange(m_c->svc, m_c->err, reinterpret_cast<const OraText *>(u.constData()), ub4(u.size()),
                                             reinterpret_cast<const OraText *>(o.constData()), ub4(o.size()),
                                             reinterpret_cast<const OraText *>(n.constData()), ub4(n.size()), OCI_DEFAULT));
    }
    bool isAlive() const override
    {
        if (m_c->dead)
            return false;
        // A ping only while the line is idle: a statement may be running on the worker.
        if (m_c->busy.load() == 0 && m_c->f->OCIPing(m_c->svc, m_c->breakErr, OCI_DEFAULT) != OCI_SUCCESS) {
            (void)m_c->error(OCI_ERROR, m_c->breakErr);
        }
        // A failed ping does not settle it alone: error() was called above for its effect on the
        // flag, and only a code that means a lost connection sets it. While a call is running the
        // flag is all that is looked at.
        return !m_c->dead;
    }

private:
    std::shared_ptr<Conn> m_c;
    LogonInfo m_info;
    QString m_banner, m_version;
};

// The result is a set of bits that open() combines with others.
ub4 ModeFlags(ConnectMode m)
{
    switch (m) {
    case ConnectMode::SysDba: return OCI_SYSDBA;
    case ConnectMode::SysOper: return OCI_SYSOPER;
    case ConnectMode::SysAsm: return OCI_SYSASM;
    case ConnectMode::SysBackup: return OCI_SYSBKP;
    case ConnectMode::SysDg: return OCI_SYSDGD;
    case ConnectMode::SysKm: return OCI_SYSKMT;
    case ConnectMode::Normal: break;
    }
    return OCI_DEFAULT;
}

class OciDriver : public IDriver
{
public:
    QString name() const override { return QStringLiteral("oci"); }

    std::unique_ptr<IConnection> connect(const ConnectParams &params) override { return open(params, nullptr); }

    std::unique_ptr<IConnection> changePasswordAndConnect(const ConnectParams &params, const QString &newPassword) override
    {
        // Tested before anything is loaded or attached.
        if (newPassword.isEmpty())
            throw EOraError(988, EOraError::Format(988, QStringLiteral("missing or invalid password(s)")));
        return open(params, &newPassword);
    }

private:
    // The length goes along, so the text needs no ending zero. The cast is there because the call
    // takes a plain pointer for setting any attribute.
    static void SetText(Conn &c, void *h, ub4 type, const QByteArray &text, ub4 attr)
    {
        c.check(c.f->OCIAttrSet(h, type, const_cast<char *>(text.constData()), ub4(text.size()), attr, c.err));
    }

    // Loads the library, makes the environment and handles, attaches to the server and logs on.
    // Each step needs the ones before it. An exception at any point drops the last share of the
    // Conn, and its destructor undoes the steps taken.
    std::unique_ptr<IConnection> open(const ConnectParams &params, const QString *newPassword)
    {
        // Direct mode turns its service text into a descriptor first: a bad one fails before loading.
        const QString target = params.direct ? DirectDescriptor(params.server, params.ipVersion) : params.server.trimmed();
        auto lib = OciLibrary::Load(OciLibrary::LibraryOfHome(params.homePath));
        auto c = std::make_shared<Conn>();
        c->lib = lib;
        c->f = &lib->api();
        ub2 charset = OCI_CHARSET_AL32UTF8;
        if (!params.useUnicode) {
            // Without Unicode the client speaks the NLS_LANG character set (0 lets it read NLS_LANG).
            const QString nls = params.charset.isEmpty() ? qEnvironmentVariable("NLS_LANG").section(QLatin1Char('.'), 1) : params.charset;
            charset = 0;
            // With an NLS_LANG of AMERICAN_AMERICA.WE8MSWIN1252 the part after the dot has no
            // "UTF8" and gives Latin1; AL32UTF8 gives Utf8.
            c->codec = nls.contains(QLatin1String("UTF8"), Qt::CaseInsensitive) ? Codec::Utf8 : Codec::Latin1;
        }
        void *env = nullptr;
        // Threaded mode lets the break and the ping come from other threads than the running call;
        // object mode is needed for XMLTYPE instances.
        const sword rc = c->f->OCIEnvNlsCreate(reinterpret_cast<OCIEnv **>(&env), OCI_THREADED | OCI_OBJECT, nullptr, nullptr,
                                               nullptr, nullptr, 0, nullptr, charset, charset);
        // Stored before the status is tested: after a failure there may still be an environment,
        // which holds the error text and has to be freed.
        c->env = static_cast<OCIEnv *>(env);
        // No error handle exists yet, so check() cannot be used, and the message is read from the
        // environment handle itself.
        if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
            QString why = QStringLiteral("status %1").arg(rc);
            if (c->env) {
                sb4 code = 0;
                char buf[1024] = {};
                c->f->OCIErrorGet(c->env, 1, nullptr, &code, reinterpret_cast<OraText *>(buf), sizeof buf, OCI_HTYPE_ENV);
                if (buf[0])
                    why = QString::fromUtf8(buf).trimmed();
            }
            throw EOraError(0, QStringLiteral("The Oracle client %1 could not create its environment: %2").arg(lib->path(), why));
        }
        // The error handle comes first, as check() reads the errors of all later calls from it.
        c->alloc(c->err, OCI_HTYPE_ERROR);
        c->alloc(c->breakErr, OCI_HTYPE_ERROR);
        c->alloc(c->srv, OCI_HTYPE_SERVER);
        c->alloc(c->svc, OCI_HTYPE_SVCCTX);
        c->alloc(c->usr, OCI_HTYPE_SESSION);
        const QByteArray link = c->enc(target);
        c->check(c->f->OCIServerAttach(c->srv, c->err, reinterpret_cast<const OraText *>(link.constData()), sb4(link.size()),
                                       OCI_DEFAULT));
        // Set only after the attach has succeeded, so that a failed one is not detached.
        c->attached = true;
        if (params.onFailover) {
            c->onFailover = params.onFailover;
            // A plain pointer to the Conn: a shared one held by its own server handle would keep
            // the Conn from ever being freed.
            OCIFocbkStruct fo{&FailoverCallback, c.get()};
            c->check(c->f->OCIAttrSet(c->srv, OCI_HTYPE_SERVER, &fo, 0, OCI_ATTR_FOCBK, c->err));
        }
        // The service context ties server and session together and must know the server before the
        // logon.
        c->check(c->f->OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, c->srv, 0, OCI_ATTR_SERVER, c->err));
        c->user = params.userName;
        const QByteArray user = c->enc(params.userName), password = c->enc(params.password);
        SetText(*c, c->usr, OCI_HTYPE_SESSION, user, OCI_ATTR_USERNAME);
        SetText(*c, c->usr, OCI_HTYPE_SESSION, password, OCI_ATTR_PASSWORD);
        c->check(c->f->OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, c->usr, 0, OCI_ATTR_SESSION, c->err));
        LogonInfo info;
        if (newPassword) {
            const QByteArray np = c->enc(*newPassword);
            // With OCI_AUTH this call changes the password and logs on in one go, so there is no
            // OCISessionBegin in this branch. It is also the way in when the old password has
            // expired.
            c->check(c->f->OCIPasswordChange(c->svc, c->err, reinterpret_cast<const OraText *>(user.constData()), ub4(user.size()),
                                             reinterpret_cast<const OraText *>(password.constData()), ub4(password.size()),
                                             reinterpret_cast<const OraText *>(np.constData()), ub4(np.size()),
                                             OCI_AUTH | ModeFlags(params.mode)));
        } else {
            ub4 mode = ModeFlags(params.mode);
            // The cache has to be asked for at the logon; its size is set on the service context
            // afterwards.
            if (params.statementCacheSize > 0)
                mode |= OCI_STMT_CACHE;
            const sword r = c->f->OCISessionBegin(c->svc, c->err, c->usr, OCI_CRED_RDBMS, mode);
            // The logon worked but the server has something to say, such as a password that will
            // soon expire. It goes to the caller in LogonInfo and not as an exception.
            if (r == OCI_SUCCESS_WITH_INFO) {
                const EOraError w = c->error(r, c->err);
                info.warningCode = w.ErrorCode();
                info.warningMessage = w.Message();
            } else {
                c->check(r);
            }
        }
        // From here on the destructor ends the session as well.
        c->begun = true;
        if (params.statementCacheSize > 0) {
            ub4 size = ub4(params.statementCacheSize);
            c->check(c->f->OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, &size, 0, OCI_ATTR_STMTCACHESIZE, c->err));
        }
        return std::make_unique<OciConnection>(c, info);
    }
};

} // namespace

// Turns host:port:SID or host:port:SN=service into a full connect descriptor, so db1:1521:SN=sales
// gives HOST=db1, PORT=1521 and SERVICE_NAME=sales. Whatever does not fit throws error 12154.
QString DirectDescriptor(const QString &service, int ipVersion)
{
    const auto bad = [] {
        return EOraError(12154, EOraError::Format(12154, QStringLiteral("TNS:could not resolve the connect identifier specified")));
    };
    const QString s = service.trimmed();
    // Searched from the right, because an IPv6 host has colons of its own. In db1:1521:sales the
    // last colon is at 8 and the one before at 3, which leaves db1, 1521 and sales.
    const int last = int(s.lastIndexOf(QLatin1Char(':')));
    const int prev = last > 0 ? int(s.lastIndexOf(QLatin1Char(':'), last - 1)) : -1;
    // Covers a missing colon, where prev is -1, and an empty host, where it is 0.
    if (prev <= 0)
        throw bad();
    QString host = s.left(prev).trimmed();
    const QString port = s.mid(prev + 1, last - prev - 1).trimmed();
    QString sid = s.mid(last + 1).trimmed();
    // The brackets around an IPv6 host only mark it off from the port, and the pattern below does
    // not allow them.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool serviceName = false;
    // The prefix in either case asks for a service name; without it the text is a SID. It is cut
    // off before the name is tested, since "=" is not allowed there.
    if (sid.startsWith(QLatin1String("SN="), Qt::CaseInsensitive)) {
        serviceName = true;
        sid = sid.mid(3).trimmed();
    }
    // Only plain names: parentheses or '=' would change the descriptor itself.
    static const QRegularExpression hostRe(QStringLiteral("^[A-Za-z0-9._:%-]+$"));
    // An empty name fails as well, because the pattern asks for at least one character.
    static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z0-9._$#-]+$"));
    bool portOk = false;
    const int portNo = port.toInt(&portOk);
    if (!hostRe.match(host).hasMatch() || !nameRe.match(sid).hasMatch() || !portOk || portNo < 1 || portNo > 65535)
        throw bad();
    // With the port and name split off, a colon left in the host means an IPv6 address, which is
    // taken only when version 6 was asked for.
    if (ipVersion != 6 && host.contains(QLatin1Char(':')))
        throw bad();
    // The port is written from the parsed number and not from the text, so 01521 becomes 1521.
    return QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=%1)(PORT=%2))(CONNECT_DATA=(%3=%4)))")
        .arg(host, QString::number(portNo), serviceName ? QStringLiteral("SERVICE_NAME") : QStringLiteral("SID"), sid);
}

// Registers a factory under the name that OciDriver::name() returns. The client library is not
// touched here: it is loaded when a connection is opened.
void RegisterOciDriver()
{
    RegisterDriver(QStringLiteral("oci"), [] { return std::make_unique<OciDriver>(); });
}

} // namespace oda::oci
