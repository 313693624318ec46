// The session's own values: USER, UID, privileges, ROWID and ROWNUM, sequences, the
// transaction id, SCNs, USERENV, SYS_CONTEXT and SYS_GUID, and the raise of an Oracle error
// from inside a statement.
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"

#include <QUuid>

namespace oda::embedded {

using namespace sqlfn;

namespace {

void fnUser(sqlite3_context *ctx, int, sqlite3_value **) { ResultText(ctx, S(ctx)->user()); }

void fnUid(sqlite3_context *ctx, int, sqlite3_value **)
{
    // A session user without a row in ora_users gets 0 instead of an error.
    SqlStmt q(S(ctx)->db(), QStringLiteral("SELECT user_id FROM ora_users WHERE username = ?"));
    q.bind(1, S(ctx)->user());
    sqlite3_result_int64(ctx, q.step() ? q.integer(0) : 0);
}

void fnVisible(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, S(ctx)->visible(Text(argv[0]), Text(argv[1])));
}

void fnHasPriv(sqlite3_context *ctx, int, sqlite3_value **argv) { sqlite3_result_int(ctx, S(ctx)->hasSysPriv(Text(argv[0]))); }

// Both numbers are written in base 36 and padded with zeros: object 40 and row 100 give AA, 000014
// and 000000002S. The widths are minimums, so the 18 characters hold for object ids below 36^6 and
// rows below 36^10. fnRowidNum takes the text apart by these same offsets, so the two must change
// together.
void fnRowid(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A stable text: object id and row number, 18 characters like Oracle's.
    const QString r = QStringLiteral("AA") + QStringLiteral("%1").arg(sqlite3_value_int64(argv[0]), 6, 36, QLatin1Char('0')).toUpper()
        + QStringLiteral("%1").arg(sqlite3_value_int64(argv[1]), 10, 36, QLatin1Char('0')).toUpper();
    ResultText(ctx, r);
}

// The way back from fnRowid: the row number, provided that the ROWID belongs to the object given
// as second argument.
void fnRowidNum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString r = Text(argv[0]);
    bool ok = false;
    if (r.size() == 18 && r.startsWith(QLatin1String("AA"))) {
        const qint64 obj = r.mid(2, 6).toLongLong(&ok, 36);
        // A well-formed ROWID of another object is no error. It falls through to NULL, so a
        // comparison with it finds no row.
        if (ok && obj == sqlite3_value_int64(argv[1])) {
            const qint64 row = r.mid(8).toLongLong(&ok, 36);
            if (ok) {
                sqlite3_result_int64(ctx, row);
                return;
            }
        }
    }
    // Only a wrong length raises the error; 18 characters that do not decode end as NULL, as does
    // a NULL argument.
    if (!IsNull(argv[0]) && r.size() != 18) {
        ResultError(ctx, 1410, QStringLiteral("invalid ROWID"));
        return;
    }
    sqlite3_result_null(ctx);
}

// Each call moves the session's counter on, so the result depends on how often and in what order
// SQLite calls it. Numbering starts at 1 only if the counter was 0 beforehand; nothing here resets
// it.
void fnRownum(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int64(ctx, ++S(ctx)->rownumCounter); }

void fnNextval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The exception has to end here, because SQLite's C code calls this function and a C++
    // exception must not unwind through it. The message becomes the statement's error; SQLite
    // copies it, so the local buffer may go.
    try {
        sqlite3_result_int64(ctx, S(ctx)->nextVal(Text(argv[0]), Text(argv[1])));
    } catch (const EOraError &e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

void fnCurrval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Errors are turned into a statement error as in fnNextval.
    try {
        sqlite3_result_int64(ctx, S(ctx)->currVal(Text(argv[0]), Text(argv[1])));
    } catch (const EOraError &e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

void fnLocalTxid(sqlite3_context *ctx, int, sqlite3_value **) { ResultText(ctx, S(ctx)->localTransactionId()); }

void fnScn(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The property is kept as text; if it does not parse as a number, the result is 0.
    sqlite3_result_int64(ctx, S(ctx)->prop(QStringLiteral("scn")).toLongLong());
}

void fnRowScn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[1])) { // the NULL row of an outer join
        sqlite3_result_null(ctx);
        return;
    }
    try {
        // SQLite returns a null pointer as the text of an SQL NULL, which is read here as an empty
        // table name.
        const auto *table = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        sqlite3_result_int64(ctx, S(ctx)->rowScn(QByteArray(table ? table : ""), sqlite3_value_int64(argv[1])));
    } catch (const EOraError &e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

void fnScnToTimestamp(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Finds the newest log entry not above the given number. With entries 10, 20 and 30, asking
    // for 25 gives the time of 20.
    SqlStmt q(S(ctx)->db(), QStringLiteral("SELECT time FROM ora_scn_log WHERE scn <= ? ORDER BY scn DESC LIMIT 1"));
    q.bind(1, qlonglong(sqlite3_value_int64(argv[0])));
    SqlStmt mx(S(ctx)->db(), QStringLiteral("SELECT max(scn), min(scn) FROM ora_scn_log"));
    mx.step();
    const qint64 v = sqlite3_value_int64(argv[0]);
    // Numbers outside the logged range are refused: with entries 10 to 30, both 5 and 31 raise the
    // error. Without the upper test, 31 would quietly get the time of 30. The query runs last, and
    // its row is what the result below reads.
    if (v > mx.integer(0) || v < mx.integer(1) || !q.step()) {
        ResultError(ctx, 8181, QStringLiteral("specified number is not a valid system change number"));
        return;
    }
    ResultText(ctx, q.text(0));
}

void fnTimestampToScn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The time is bound as text, so the argument has to be in the same form as the logged times
    // for the comparison to follow time order.
    SqlStmt q(S(ctx)->db(), QStringLiteral("SELECT max(scn) FROM ora_scn_log WHERE time <= ?"));
    q.bind(1, Text(argv[0]));
    // An aggregate without GROUP BY returns a row even when nothing qualifies, so a time before
    // the first entry shows up as a NULL maximum, not as a missing row.
    if (!q.step() || q.isNull(0)) {
        ResultError(ctx, 8180, QStringLiteral("no snapshot found based on specified time"));
        return;
    }
    sqlite3_result_int64(ctx, q.integer(0));
}

// The lookup behind both USERENV and SYS_CONTEXT. Keys are compared in upper case, numbers come
// back as text, and an unknown key gives a null string, not an error.
QString SessionContext(Session *s, const QString &key)
{
    const QString k = key.toUpper();
    if (k == QLatin1String("SESSIONID") || k == QLatin1String("SID")) return QString::number(s->sessionId());
    if (k == QLatin1String("SESSION_USER") || k == QLatin1String("CURRENT_USER")) return s->user();
    if (k == QLatin1String("CURRENT_SCHEMA")) return s->schema();
    if (k == QLatin1String("DB_NAME") || k == QLatin1String("INSTANCE_NAME") || k == QLatin1String("SERVICE_NAME")) return s->dbName();
    if (k == QLatin1String("MODULE")) return s->module;
    if (k == QLatin1String("ACTION")) return s->action;
    if (k == QLatin1String("CLIENT_INFO")) return s->clientInfo;
    // Put together as language_territory.charset, for example AMERICAN_AMERICA.AL32UTF8; the
    // character set is fixed and the other two follow the session's NLS settings.
    if (k == QLatin1String("LANGUAGE")) return s->nls.value(QStringLiteral("NLS_LANGUAGE")) + QLatin1Char('_') + s->nls.value(QStringLiteral("NLS_TERRITORY")) + QStringLiteral(".AL32UTF8");
    if (k == QLatin1String("LANG")) return QStringLiteral("US");
    if (k == QLatin1String("TERMINAL") || k == QLatin1String("HOST")) return QStringLiteral("localhost");
    // Read from the environment of the running process, so it is empty where USER is not set.
    if (k == QLatin1String("OS_USER")) return qEnvironmentVariable("USER");
    if (k == QLatin1String("ISDBA")) return s->isAdmin() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (k == QLatin1String("INSTANCE")) return QStringLiteral("1");
    return QString();
}

void fnUserenv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString k = Text(argv[0]).toUpper();
    // Answered here and not through SessionContext so that the result is an integer; SQLite does
    // not treat the number 5 and the text '5' as equal without a conversion.
    if (k == QLatin1String("SESSIONID")) { sqlite3_result_int(ctx, S(ctx)->sessionId()); return; }
    ResultText(ctx, SessionContext(S(ctx), k));
}

void fnSysContext(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // USERENV, in any case, is the one namespace known; others give NULL. Arguments after the
    // second are accepted and ignored.
    if (Text(argv[0]).toUpper() != QLatin1String("USERENV")) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, SessionContext(S(ctx), Text(argv[1])));
}

void fnSysGuid(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray b = QUuid::createUuid().toRfc4122();
    // The 16 raw bytes, not the dashed text form. SQLITE_TRANSIENT makes SQLite take its own copy,
    // needed because b is destroyed on return.
    sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// Raises an Oracle error from inside a statement (a loop found while walking a hierarchy).
void fnRaise(sqlite3_context *ctx, int, sqlite3_value **v)
{
    // The first argument is the error number and the second its text, so the SQL that calls this
    // decides what is reported.
    ResultError(ctx, sqlite3_value_int(v[0]), Text(v[1]));
}

} // namespace

void sqlfn::RegisterSessionFunctions(sqlite3 *db, Session *session)
{
    // The fixed argument counts are what let the handlers read argv without looking at argc; a
    // handler that reads one more argument needs its count raised here. The ROWID pair works from
    // its arguments alone and carries true, while the entries that read the session carry false.
    static const Fn fns[] = {
        {"ora_user", 0, fnUser, false},
        {"ora_uid", 0, fnUid, false},
        {"ora_visible", 2, fnVisible, false},
        {"ora_has_priv", 1, fnHasPriv, false},
        {"ora_rowid", 2, fnRowid, true},
        {"ora_rowid_num", 2, fnRowidNum, true},
        {"ora_rownum", 0, fnRownum, false},
        {"ora_nextval", 2, fnNextval, false},
        {"ora_currval", 2, fnCurrval, false},
        {"ora_local_txid", -1, fnLocalTxid, false},
        {"ora_scn", 0, fnScn, false},
        {"ora_rowscn", 2, fnRowScn, false},
        {"ora_scn_to_timestamp", 1, fnScnToTimestamp, false},
        {"ora_timestamp_to_scn", 1, fnTimestampToScn, false},
        {"ora_userenv", 1, fnUserenv, false},
        {"ora_sys_context", -1, fnSysContext, false},
        {"ora_sys_guid", 0, fnSysGuid, false},
        {"ora_raise", 2, fnRaise, false},
    };
    RegisterScalars(db, session, fns);
}

} // namespace oda::embedded
