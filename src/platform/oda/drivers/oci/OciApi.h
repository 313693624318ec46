// The part of the Oracle Call Interface this program uses, declared from Oracle's public OCI
// documentation: scalar types, opaque handles, the constants we pass or read, and one function
// table resolved from a client library at run time. Shared by the driver and its test stand-in.
#pragma once
#include <cstddef>
#include <cstdint>

namespace oda::oci {

using sword = int32_t;
using eword = int32_t;
using ub1 = uint8_t;
using sb1 = int8_t;
using ub2 = uint16_t;
using sb2 = int16_t;
using ub4 = uint32_t;
using sb4 = int32_t;
using oraub8 = uint64_t;
using OraText = unsigned char;

// Handles and descriptors are opaque to the caller.
struct OCIEnv;
struct OCIError;
struct OCIServer;
struct OCISvcCtx;
struct OCISession;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCISnapshot;
struct OCIParam;
struct OCILobLocator;
struct OCIDateTime;

// Return codes
constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NEED_DATA = 99;
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;
constexpr sword OCI_STILL_EXECUTING = -3123;
constexpr sword OCI_CONTINUE = -24200;

// Modes
constexpr ub4 OCI_DEFAULT = 0x0;
constexpr ub4 OCI_THREADED = 0x1;
constexpr ub4 OCI_OBJECT = 0x2;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
constexpr ub4 OCI_PARSE_ONLY = 0x100;
constexpr ub4 OCI_STMT_CACHE = 0x40;
constexpr ub4 OCI_DYNAMIC_FETCH = 0x2;
constexpr ub4 OCI_AUTH = 0x8;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub4 OCI_SYSDBA = 0x2;
constexpr ub4 OCI_SYSOPER = 0x4;
constexpr ub4 OCI_SYSASM = 0x8000;
constexpr ub4 OCI_SYSBKP = 0x20000;
constexpr ub4 OCI_SYSDGD = 0x40000;
constexpr ub4 OCI_SYSKMT = 0x80000;
constexpr ub2 OCI_FETCH_NEXT = 0x2;
constexpr ub1 OCI_ONE_PIECE = 0;
constexpr ub1 OCI_FIRST_PIECE = 1;
constexpr ub1 OCI_NEXT_PIECE = 2;
constexpr ub1 OCI_LAST_PIECE = 3;

// Handle types
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;

// Descriptor types
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_TIMESTAMP = 68;
constexpr ub4 OCI_DTYPE_TIMESTAMP_TZ = 69;
constexpr ub4 OCI_DTYPE_TIMESTAMP_LTZ = 70;

// Attributes
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
constexpr ub4 OCI_ATTR_SCALE = 6;
constexpr ub4 OCI_ATTR_IS_NULL = 7;
constexpr ub4 OCI_ATTR_TYPE_NAME = 8;
constexpr ub4 OCI_ATTR_SERVER = 6;
constexpr ub4 OCI_ATTR_SESSION = 7;
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;
constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129;
constexpr ub4 OCI_ATTR_STMTCACHESIZE = 176;
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;
constexpr ub4 OCI_ATTR_CHAR_USED = 285;
constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;

// Statement types (OCI_ATTR_STMT_TYPE)
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 OCI_STMT_UPDATE = 2;
constexpr ub2 OCI_STMT_DELETE = 3;
constexpr ub2 OCI_STMT_INSERT = 4;
constexpr ub2 OCI_STMT_CREATE = 5;
constexpr ub2 OCI_STMT_DROP = 6;
constexpr ub2 OCI_STMT_ALTER = 7;
constexpr ub2 OCI_STMT_BEGIN = 8;
constexpr ub2 OCI_STMT_DECLARE = 9;
constexpr ub2 OCI_STMT_CALL = 10;
constexpr ub2 OCI_STMT_MERGE = 16;

// Character set forms and ids
constexpr ub1 SQLCS_IMPLICIT = 1;
constexpr ub1 SQLCS_NCHAR = 2;
constexpr ub2 OCI_CHARSET_AL32UTF8 = 873;
constexpr ub2 OCI_CHARSET_WE8ISO8859P1 = 31;

// Data types: internal codes as describe reports them, and external codes for buffers.
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_VNU = 6;
constexpr ub2 SQLT_LNG = 8;
constexpr ub2 SQLT_RID = 11;
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
constexpr ub2 SQLT_LVC = 94;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_RDD = 104;
constexpr ub2 SQLT_NTY = 108;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILEE = 114;
constexpr ub2 SQLT_RSET = 116;
constexpr ub2 SQLT_BDOUBLE = 22;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_INTERVAL_YM = 189;
constexpr ub2 SQLT_INTERVAL_DS = 190;
constexpr ub2 SQLT_URID = 208;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;
constexpr ub2 SQLT_INTERNAL_ROWID = 69;

// Failover (OCI_ATTR_FOCBK on the server handle)
constexpr ub4 OCI_ATTR_FOCBK = 43;
constexpr ub4 OCI_FO_END = 0x1;
constexpr ub4 OCI_FO_ABORT = 0x2;
constexpr ub4 OCI_FO_REAUTH = 0x4;
constexpr ub4 OCI_FO_BEGIN = 0x8;
constexpr ub4 OCI_FO_ERROR = 0x10;
constexpr sb4 OCI_FO_RETRY = 25410;

using OCICallbackFailover = sb4 (*)(void *svcctx, void *envctx, void *fo_ctx, ub4 fo_type, ub4 fo_event);
struct OCIFocbkStruct
{
    OCICallbackFailover callback_function;
    void *fo_ctx;
};

using OCICallbackDefine = sb4 (*)(void *octxp, OCIDefine *defnp, ub4 iter, void **bufpp, ub4 **alenp,
                                  ub1 *piecep, void **indp, ub2 **rcodep);

// The entry points, as pointers resolved from the library by these names.
#define VORN_OCI_FUNCTIONS(X)                                                                                   \
    X(OCIClientVersion, void, (sword *, sword *, sword *, sword *, sword *))                                   \
    X(OCIEnvNlsCreate, sword,                                                                                  \
      (OCIEnv **, ub4, void *, void *(*)(void *, size_t), void *(*)(void *, void *, size_t),                   \
       void (*)(void *, void *), size_t, void **, ub2, ub2))                                                   \
    X(OCIHandleAlloc, sword, (const void *, void **, ub4, size_t, void **))                                    \
    X(OCIHandleFree, sword, (void *, ub4))                                                                     \
    X(OCIDescriptorAlloc, sword, (const void *, void **, ub4, size_t, void **))                                \
    X(OCIDescriptorFree, sword, (void *, ub4))                                                                 \
    X(OCIAttrSet, sword, (void *, ub4, void *, ub4, ub4, OCIError *))                                          \
    X(OCIAttrGet, sword, (const void *, ub4, void *, ub4 *, ub4, OCIError *))                                  \
    X(OCIParamGet, sword, (const void *, ub4, OCIError *, void **, ub4))                                       \
    X(OCIErrorGet, sword, (void *, ub4, OraText *, sb4 *, OraText *, ub4, ub4))                                \
    X(OCIServerAttach, sword, (OCIServer *, OCIError *, const OraText *, sb4, ub4))                            \
    X(OCIServerDetach, sword, (OCIServer *, OCIError *, ub4))                                                  \
    X(OCISessionBegin, sword, (OCISvcCtx *, OCIError *, OCISession *, ub4, ub4))                               \
    X(OCISessionEnd, sword, (OCISvcCtx *, OCIError *, OCISession *, ub4))                                      \
    X(OCIPasswordChange, sword,                                                                                \
      (OCISvcCtx *, OCIError *, const OraText *, ub4, const OraText *, ub4, const OraText *, ub4, ub4))       \
    X(OCIServerVersion, sword, (void *, OCIError *, OraText *, ub4, ub1))                                      \
    X(OCIPing, sword, (OCISvcCtx *, OCIError *, ub4))                                                          \
    X(OCIBreak, sword, (void *, OCIError *))                                                                   \
    X(OCIReset, sword, (void *, OCIError *))                                                                   \
    X(OCITransCommit, sword, (OCISvcCtx *, OCIError *, ub4))                                                   \
    X(OCITransRollback, sword, (OCISvcCtx *, OCIError *, ub4))                                                 \
    X(OCIStmtPrepare2, sword,                                                                                  \
      (OCISvcCtx *, OCIStmt **, OCIError *, const OraText *, ub4, const OraText *, ub4, ub4, ub4))            \
    X(OCIStmtRelease, sword, (OCIStmt *, OCIError *, const OraText *, ub4, ub4))                               \
    X(OCIStmtExecute, sword, (OCISvcCtx *, OCIStmt *, OCIError *, ub4, ub4, const OCISnapshot *,              \
                              OCISnapshot *, ub4))                                                             \
    X(OCIStmtFetch2, sword, (OCIStmt *, OCIError *, ub4, ub2, sb4, ub4))                                       \
    X(OCIStmtGetBindInfo, sword,                                                                               \
      (OCIStmt *, OCIError *, ub4, ub4, sb4 *, OraText **, ub1 *, OraText **, ub1 *, ub1 *, OCIBind **))      \
    X(OCIBindByName, sword, (OCIStmt *, OCIBind **, OCIError *, const OraText *, sb4, void *, sb4, ub2,       \
                             void *, ub2 *, ub2 *, ub4, ub4 *, ub4))                                           \
    X(OCIBindByPos, sword, (OCIStmt *, OCIBind **, OCIError *, ub4, void *, sb4, ub2, void *, ub2 *, ub2 *,   \
                            ub4, ub4 *, ub4))                                                                  \
    X(OCIDefineByPos, sword, (OCIStmt *, OCIDefine **, OCIError *, ub4, void *, sb4, ub2, void *, ub2 *,      \
                              ub2 *, ub4))                                                                     \
    X(OCIDefineDynamic, sword, (OCIDefine *, OCIError *, void *, OCICallbackDefine))                           \
    X(OCILobGetLength2, sword, (OCISvcCtx *, OCIError *, OCILobLocator *, oraub8 *))                           \
    X(OCILobRead2, sword, (OCISvcCtx *, OCIError *, OCILobLocator *, oraub8 *, oraub8 *, oraub8, void *,     \
                           oraub8, ub1, void *, void *, ub2, ub1))                                             \
    X(OCILobLocatorAssign, sword, (OCISvcCtx *, OCIError *, const OCILobLocator *, OCILobLocator **))          \
    X(OCIDateTimeConstruct, sword, (void *, OCIError *, OCIDateTime *, sb2, ub1, ub1, ub1, ub1, ub1, ub4,     \
                                    OraText *, size_t))                                                        \
    X(OCIDateTimeGetDate, sword, (void *, OCIError *, const OCIDateTime *, sb2 *, ub1 *, ub1 *))               \
    X(OCIDateTimeGetTime, sword, (void *, OCIError *, OCIDateTime *, ub1 *, ub1 *, ub1 *, ub4 *))              \
    X(OCIDateTimeGetTimeZoneOffset, sword, (void *, OCIError *, const OCIDateTime *, sb1 *, sb1 *))

// XMLTYPE values: the object cache and the XML DB C API of the client. Optional: a client without
// them still loads, and only an XMLTYPE column or parameter says what is missing. XMLTYPE
// parameters are documents of the XML context bound as objects of the XMLTYPE type.
struct OCIType;
struct OCIXmlCtx;
struct OCIXmlNode;
constexpr ub2 OCI_DURATION_SESSION = 10;
constexpr int OCI_TYPEGET_HEADER = 0;
constexpr ub2 OCI_OBJECTFREE_FORCE = 0x0001;
constexpr sb2 OCI_IND_NOTNULL = 0;
constexpr sb2 OCI_IND_NULL = -1;

#define VORN_OCI_OPTIONAL_FUNCTIONS(X)                                                                          \
    X(OCITypeByName, sword, (OCIEnv *, OCIError *, const OCISvcCtx *, const OraText *, ub4, const OraText *, ub4, \
                             const OraText *, ub4, ub2, int, OCIType **))                                       \
    X(OCIDefineObject, sword, (OCIDefine *, OCIError *, const OCIType *, void **, ub4 *, void **, ub4 *))        \
    X(OCIObjectFree, sword, (OCIEnv *, OCIError *, void *, ub2))                                               \
    X(OCIXmlDbInitXmlCtx, OCIXmlCtx *, (OCIEnv *, OCISvcCtx *, OCIError *, void *, ub4))                         \
    X(OCIXmlDbFreeXmlCtx, void, (OCIXmlCtx *))                                                                 \
    X(XmlSaveDom, ub4, (OCIXmlCtx *, int *, OCIXmlNode *, ...))                                                 \
    X(OCIBindObject, sword, (OCIBind *, OCIError *, const OCIType *, void **, ub4 *, void **, ub4 *))             \
    X(XmlLoadDom, OCIXmlNode *, (OCIXmlCtx *, int *, ...))                                                      \
    X(XmlFreeDocument, void, (OCIXmlCtx *, OCIXmlNode *))

struct OciFunctions
{
#define VORN_OCI_POINTER(name, ret, args) ret(*name) args = nullptr;
    VORN_OCI_FUNCTIONS(VORN_OCI_POINTER)
    VORN_OCI_OPTIONAL_FUNCTIONS(VORN_OCI_POINTER)
#undef VORN_OCI_POINTER
    bool hasXml() const { return OCITypeByName && OCIDefineObject && OCIObjectFree && OCIXmlDbInitXmlCtx && OCIXmlDbFreeXmlCtx && XmlSaveDom; }
    bool hasXmlBinds() const { return hasXml() && OCIBindObject && XmlLoadDom && XmlFreeDocument; }
};

} // namespace oda::oci
