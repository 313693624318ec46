#include "UtilsOracle.h"

#include "connect/DictCache.h"

#include "platform/grid/GridDataSource.h"
#include "platform/grid/RecordView.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/OraTokenizer.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextOption>

#include <memory>

TServerVersion ServerVersion;

namespace {

// Shows the wait cursor for the life of the object unless one is already showing.
class TSqlWaitCursor
{
public:
    TSqlWaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            const QCursor *c = QGuiApplication::overrideCursor();
            if (!c || c->shape() != Qt::WaitCursor) {
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                FSet = true;
            }
        }
    }
    ~TSqlWaitCursor()
    {
        if (FSet)
            QGuiApplication::restoreOverrideCursor();
    }
    TSqlWaitCursor(const TSqlWaitCursor &) = delete;
    TSqlWaitCursor &operator=(const TSqlWaitCursor &) = delete;

private:
    bool FSet = false;
};

bool g_qyTempInUse = false;

// One use of the shared query. A nested use would close the query under its first user, so it
// fails loudly instead.
class TQyTempUse
{
public:
    TQyTempUse()
    {
        oda::TOraQuery *q = UtilsOracleContext().qyTemp;
        if (!q)
            throw EErrorMessage(QStringLiteral("Internal error: the shared query is not set."));
        if (g_qyTempInUse || q->Active())
            throw EErrorMessage(QStringLiteral("Internal error: the shared query is already in use."));
        g_qyTempInUse = true;
        q->SetSession(CurrentOraSession());
        FQuery = q;
    }
    ~TQyTempUse()
    {
        try {
            FQuery->Close();
            if (FQuery->Prepared())
                FQuery->Unprepare();
        } catch (...) {
        }
        g_qyTempInUse = false;
    }
    oda::TOraQuery &Query() { return *FQuery; }

private:
    oda::TOraQuery *FQuery = nullptr;
};

void bindText(oda::TOraParams &params, int index, const QVariant &value)
{
    if (index >= params.Count())
        return;
    params.Items(index)->SetAsString(value.toString());
}

// The session user as a schema name: a user typed in double quotes keeps its case.
QString plainUserName(const QString &user)
{
    if (user.size() >= 2 && user.startsWith(QLatin1Char('"')) && user.endsWith(QLatin1Char('"')))
        return user.mid(1, user.size() - 2);
    return user;
}

void runOnSessionSql(const QString &text)
{
    oda::TOraSession *s = CurrentOraSession();
    if (!s)
        throw EErrorMessage(QStringLiteral("Internal error: no database session."));
    oda::TOraSQL *sql = s->SQL();
    sql->SetSQLText(text);
    sql->Params().Clear();
    sql->SetNonBlocking(false);
    sql->Execute();
}

void enableCommitRollback()
{
    if (UtilsOracleContext().EnableCommitRollback)
        UtilsOracleContext().EnableCommitRollback();
}

} // namespace

// ---- server version ------------------------------------------------------------------------------

TServerVersion ParseServerVersion(const QString &AText)
{
    QString text = AText.trimmed();
    if (text.startsWith(QLatin1String("0.")))
        text.prepend(QLatin1Char('1'));
    qint32 parts[5] = {0, 0, 0, 0, 0};
    for (qint32 &p : parts) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        const QString part = dot < 0 ? text : text.left(dot);
        text = dot < 0 ? QString() : text.mid(dot + 1);
        bool ok = false;
        const int v = part.toInt(&ok);
        p = ok ? v : 0;
    }
    return {parts[0], parts[1], parts[2], parts[3], parts[4]};
}

QString VersionToString(const TServerVersion &AVersion, int AParts)
{
    const qint32 parts[5] = {AVersion.Major, AVersion.Minor, AVersion.Release, AVersion.Patch, AVersion.PortPatch};
    QString r = QString::number(parts[0]);
    for (int i = 1; i < std::min(AParts, 5); ++i)
        r += QLatin1Char('.') + QString::number(parts[i]);
    return r;
}

QString ServerVersionWarning(const TServerVersion &AVersion, const TServerVersion &AMin, const TServerVersion &AMax)
{
    auto key = [](const TServerVersion &v) { return std::tuple(v.Major, v.Minor, v.Release); };
    if (key(AVersion) >= key(AMin) && key(AVersion) <= key(AMax))
        return {};
    return QStringLiteral("Vorn supports Oracle server version from ") + VersionToString(AMin, 3)
           + QStringLiteral(" to ") + VersionToString(AMax, 3) + QStringLiteral("\r\nThe connected server version ")
           + VersionToString(AVersion, 5)
           + QStringLiteral(" is unsupported.\r\nThis will cause that some system views may not be found.");
}

TServerVersion CheckServerVersion(oda::TOraSession &ASession, const TServerVersion &AMin, const TServerVersion &AMax)
{
    ASession.SQL()->SetSQLText(QString());
    const TServerVersion v = ParseServerVersion(ASession.ServerVersion());
    const QString warning = ServerVersionWarning(v, AMin, AMax);
    if (!warning.isEmpty()) {
        if (UtilsOracleContext().ShowWarning)
            UtilsOracleContext().ShowWarning(warning);
        else
            QMessageBox::warning(nullptr, QStringLiteral("Warning"), warning);
    }
    return v;
}

bool IsOra73() { return ServerVersion.Major > 7 || (ServerVersion.Major == 7 && ServerVersion.Minor > 2); }
bool IsOra8() { return ServerVersion.Major > 7; }
bool IsOra9() { return ServerVersion.Major > 8; }
bool IsOra81() { return IsOra9() || (IsOra8() && ServerVersion.Minor > 0); }
bool IsOra816()
{
    return IsOra9()
           || (IsOra8() && (ServerVersion.Minor > 1 || (ServerVersion.Minor == 1 && ServerVersion.Release > 5)));
}
bool IsOra817()
{
    return IsOra9()
           || (IsOra8() && (ServerVersion.Minor > 1 || (ServerVersion.Minor == 1 && ServerVersion.Release > 6)));
}
bool IsOra92() { return ServerVersion.Major > 9 || (ServerVersion.Major == 9 && ServerVersion.Minor > 1); }
bool IsOra10() { return ServerVersion.Major > 9; }
bool IsOra11() { return ServerVersion.Major > 10; }
bool IsOra12() { return ServerVersion.Major > 11; }

bool IsKnownBugVersion()
{
    const TServerVersion &v = ServerVersion;
    if (v.Major == 10 && v.Minor == 2 && v.Release == 0 && v.Patch == 4)
        return true;
    if (v.Major == 11 && v.Minor == 1 && v.Release == 0)
        return v.Patch == 6 || (v.Patch == 7 && v.PortPatch == 0);
    return false;
}

// ---- names and texts -----------------------------------------------------------------------------

const QStringList &PredefinedOracleUsers()
{
    static const QStringList users = QStringLiteral(
        "ANONYMOUS ADAMS APEX_040000 APEX_040100 APEX_040200 AUDSYS AURORA$JIS$UTILITY$ "
        "AURORA$ORB$UNAUTHENTICATED CLARK BLAKE APEX_030200 APEX_PUBLIC_USER APPQOSSYS AWR_STAGE BI CSMIG "
        "CTXSYS DBSNMP DEMO DIP DMSYS DSSYS DVSYS EXFSYS FLOWS_FILES FLOWS_030000 HR IX JONES LBACSYS MDDATA "
        "MDSYS MGMT_VIEW OE OLAPSYS OJVMSYS ORACLE_OCM ORDDATA ORDPLUGINS ORDSYS OSE$HTTP$ADMIN OUTLN OWBSYS "
        "OWBSYS_AUDIT PERFSTAT PDBADMIN PM PUBLIC REPADMIN SCOTT SH SI_INFORMTN_SCHEMA SPATIAL_CSW_ADMIN_USR "
        "SPATIAL_WFS_ADMIN_USR SYS SYSBACKUP SYSDG SYSKM SYSMAN SYSTEM TRACESVR TSMSYS WK_TEST WKPROXY WKSYS "
        "WMSYS XDB XS$NULL").split(QLatin1Char(' '));
    return users;
}

bool IsPredefinedOracleUser(const QString &AName)
{
    return PredefinedOracleUsers().contains(AName, Qt::CaseInsensitive);
}

int ParseFromClauseTables(const QString &AText, QList<TTableName> &ATables)
{
    ATables.clear();
    oda::TokenizerOptions opt;
    opt.keepComments = false;
    const std::vector<oda::Token> tokens = oda::Tokenize(AText, opt);
    size_t pos = 0;
    auto upper = [&](const oda::Token &t) { return oda::TokenText(AText, t).toString().toUpper(); };
    // Words that follow a table but never are its alias.
    static const QStringList notAlias = {QStringLiteral("JOIN"),    QStringLiteral("INNER"),
                                         QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),
                                         QStringLiteral("FULL"),    QStringLiteral("CROSS"),
                                         QStringLiteral("NATURAL"), QStringLiteral("OUTER"),
                                         QStringLiteral("USING"),   QStringLiteral("PARTITION"),
                                         QStringLiteral("SAMPLE"),  QStringLiteral("PIVOT"),
                                         QStringLiteral("UNPIVOT"), QStringLiteral("FETCH"),
                                         QStringLiteral("OFFSET")};
    auto isIdentifier = [&](const oda::Token &t) {
        if (t.kind == oda::TokenKind::QuotedIdentifier)
            return true;
        return t.kind == oda::TokenKind::Identifier && !t.reserved;
    };
    auto isSymbol = [&](const oda::Token &t, QLatin1Char c) {
        return t.kind == oda::TokenKind::Symbol && t.len == 1 && AText[t.pos] == c;
    };
    while (pos < tokens.size()
           && !(tokens[pos].kind == oda::TokenKind::Identifier && upper(tokens[pos]) == QLatin1String("FROM")))
        ++pos;
    if (pos >= tokens.size())
        return 0;
    ++pos;
    auto text = [&](const oda::Token &t) { return oda::TokenText(AText, t).toString(); };
    while (true) {
        if (pos >= tokens.size() || !isIdentifier(tokens[pos]))
            break;
        QString name = text(tokens[pos++]);
        bool broken = false;
        if (pos < tokens.size() && isSymbol(tokens[pos], QLatin1Char('.'))) {
            if (pos + 1 >= tokens.size() || !isIdentifier(tokens[pos + 1])) {
                broken = true;
            } else {
                name += QLatin1Char('.') + text(tokens[pos + 1]);
                pos += 2;
                if (pos < tokens.size() && isSymbol(tokens[pos], QLatin1Char('@'))) {
                    if (pos + 1 >= tokens.size() || !isIdentifier(tokens[pos + 1]))
                        broken = true;
                    else {
                        name += QLatin1Char('@') + text(tokens[pos + 1]);
                        pos += 2;
                    }
                }
            }
        } else if (pos < tokens.size() && isSymbol(tokens[pos], QLatin1Char('@'))) {
            if (pos + 1 >= tokens.size() || !isIdentifier(tokens[pos + 1]))
                broken = true;
            else {
                name += QLatin1Char('@') + text(tokens[pos + 1]);
                pos += 2;
            }
        }
        if (broken)
            break;
        QString alias;
        if (pos < tokens.size() && isIdentifier(tokens[pos])
            && !(tokens[pos].kind == oda::TokenKind::Identifier && notAlias.contains(upper(tokens[pos]))))
            alias = text(tokens[pos++]);
        if (ATables.size() >= MaxFromClauseTables)
            throw EErrorMessage(QStringLiteral("Internal error: more than %1 tables in the FROM clause.")
                                    .arg(MaxFromClauseTables));
        ATables.append({name, alias});
        if (pos < tokens.size() && isSymbol(tokens[pos], QLatin1Char(','))) {
            ++pos;
            continue;
        }
        break;
    }
    return int(ATables.size());
}

bool IsKeywordAbbreviation(const QString &AText, const QString &AKeyword, int AMinLength, int &AWordLength)
{
    const QString upper = AText.toUpper();
    qsizetype end = 0;
    while (end < upper.size() && upper[end].unicode() > 32)
        ++end;
    const QString word = upper.left(end);
    AWordLength = int(word.size());
    return AWordLength >= AMinLength && AKeyword.size() >= AMinLength && AKeyword.left(AWordLength) == word
           && AWordLength <= AKeyword.size();
}

void NumericFormatsFromPrecisionScale(int APrecision, int AScale, QString &ADisplayFormat, QString &AEditFormat)
{
    ADisplayFormat.clear();
    AEditFormat.clear();
    if (APrecision <= 0 || AScale <= 0)
        return;
    ADisplayFormat = QStringLiteral("0");
    AEditFormat = QStringLiteral("0");
    for (int i = 1; i <= APrecision - AScale - 1; ++i) {
        if (i > 1 && i % 3 == 0)
            ADisplayFormat.prepend(QLatin1Char(','));
        ADisplayFormat.prepend(QLatin1Char('#'));
        AEditFormat.prepend(QLatin1Char('#'));
    }
    const QString decimals = QLatin1Char('.') + QString(AScale, QLatin1Char('0'));
    ADisplayFormat += decimals;
    AEditFormat += decimals;
}

QString DecimalSeparatorToPoint(const QString &AText)
{
    const QString sep = QLocale().decimalPoint();
    if (sep == QLatin1String("."))
        return AText;
    QString r = AText;
    return r.replace(sep, QLatin1String("."));
}

QString GetTnsAdminDir()
{
    QString dir = qEnvironmentVariable("TNS_ADMIN");
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool StatementHoldsPassword(const QString &ASql)
{
    static const QRegularExpression re(QStringLiteral("\\bIDENTIFIED\\s+BY\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(ASql).hasMatch();
}

// ---- context -------------------------------------------------------------------------------------

TUtilsOracleContext &UtilsOracleContext()
{
    static TUtilsOracleContext context;
    return context;
}

oda::TOraSession *CurrentOraSession()
{
    const TUtilsOracleContext &c = UtilsOracleContext();
    return c.CurrentOraSession ? c.CurrentOraSession : c.OraSession;
}

// ---- queries and statements ----------------------------------------------------------------------

QString SelectSingleValue(const QString &ASql, const QVariant &AParam, const QString &ADisplayFormat)
{
    oda::TOraSession *main = UtilsOracleContext().OraSession;
    if (!main || !main->Connected())
        return {};
    TSqlWaitCursor cursor;
    TQyTempUse use;
    oda::TOraQuery &q = use.Query();
    q.SetSQLText(ASql);
    q.Prepare();
    if (!(AParam.isNull() || (AParam.typeId() == QMetaType::QString && AParam.toString().isEmpty())))
        bindText(q.Params(), 0, AParam);
    q.Open();
    if (q.FieldCount() == 0 || q.Eof())
        return {};
    oda::TOraField *f = q.Fields(0);
    // NUMBER with decimals is this layer's Number kind; both are floating-point to the caller.
    const bool floating = f->DataType() == oda::TFieldType::Float || f->DataType() == oda::TFieldType::Number;
    if (!ADisplayFormat.isEmpty() && floating)
        f->SetDisplayFormat(ADisplayFormat);
    if (f->IsNull())
        return {};
    if (f->IsMemo())
        return f->AsString();
    return floating && !ADisplayFormat.isEmpty() ? f->DisplayText() : f->Text();
}

QVariant SelectSingleValueAsVariant(const QString &ASql, const QVariant &AParam)
{
    TSqlWaitCursor cursor;
    TQyTempUse use;
    oda::TOraQuery &q = use.Query();
    q.SetSQLText(ASql);
    if (!(AParam.isNull() || (AParam.typeId() == QMetaType::QString && AParam.toString().isEmpty())))
        bindText(q.Params(), 0, AParam);
    q.Open();
    if (q.FieldCount() == 0 || q.Eof())
        return {};
    oda::TOraField *f = q.Fields(0);
    if (f->IsNull())
        return {};
    if (f->IsMemo())
        return f->AsString();
    return f->Value();
}

QString SelectSingleValueWithParams(const QString &ASql, const QVariantList &AParams)
{
    TSqlWaitCursor cursor;
    TQyTempUse use;
    oda::TOraQuery &q = use.Query();
    q.SetSQLText(ASql);
    for (int i = 0; i < AParams.size(); ++i)
        bindText(q.Params(), i, AParams[i]);
    q.Open();
    if (q.FieldCount() == 0 || q.Eof() || q.Fields(0)->IsNull())
        return {};
    return q.Fields(0)->IsMemo() ? q.Fields(0)->AsString() : q.Fields(0)->Text();
}

namespace {
void fillFromQuery(QStringList &AList, bool ANoEmptyItem, const QString &ASql, const QVariantList &AParams)
{
    TSqlWaitCursor cursor;
    QStringList result;
    if (!ANoEmptyItem)
        result << QString();
    auto q = std::make_unique<oda::TOraQuery>();
    q->SetSession(CurrentOraSession());
    q->SetSQLText(ASql);
    for (int i = 0; i < AParams.size(); ++i)
        bindText(q->Params(), i, AParams[i]);
    q->Open();
    while (!q->Eof()) {
        result << (q->Fields(0)->IsMemo() ? q->Fields(0)->AsString() : q->Fields(0)->Text());
        q->Next();
    }
    q->Close();
    AList = result;
}
} // namespace

void FillStringsFromQuery(QStringList &AList, bool ANoEmptyItem, const QString &ASql)
{
    fillFromQuery(AList, ANoEmptyItem, ASql, {});
}

void FillOwnerList(QStringList &AList)
{
    oda::TOraSession *s = CurrentOraSession();
    fillFromQuery(AList, true,
                  QStringLiteral("SELECT /*+ALL_ROWS*/ DISTINCT OWNER FROM ALL_TABLES\n"
                                 "UNION\nSELECT 'PUBLIC' FROM DUAL\n"
                                 "UNION\nSELECT :USERNAME FROM DUAL\n"
                                 "ORDER BY 1"),
                  {plainUserName(s ? s->Username() : QString())});
}

QString GetSelectedSchema()
{
    const TUtilsOracleContext &c = UtilsOracleContext();
    const QString selected = c.SelectedSchemaText ? c.SelectedSchemaText() : QString();
    if (!selected.isEmpty())
        return selected;
    return SelectSingleValue(QStringLiteral("SELECT USER FROM DUAL"));
}

void GetKeyColumns(const QString &AOwner, const QString &ATable, QStringList &AList, bool &AIsKey)
{
    AList.clear();
    AIsKey = false;
    TSqlWaitCursor cursor;
    TQyTempUse use;
    oda::TOraQuery &q = use.Query();
    q.SetSQLText(QStringLiteral("SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE\n"
                                "FROM ALL_CONSTRAINTS\n"
                                "WHERE OWNER = :OWNER\n"
                                "AND TABLE_NAME = :TABLE_NAME\n"
                                "AND CONSTRAINT_TYPE IN ('P','U')\n"
                                "AND STATUS IN ('ENABLED')\n"
                                "ORDER BY 2"));
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(ATable);
    q.Open();
    if (!q.Eof()) {
        const QString constraint = q.Fields(0)->AsString();
        q.Close();
        q.SetSQLText(QStringLiteral("SELECT SUBSTR(cc.COLUMN_NAME,1,30) COLUMN_NAME, NULLABLE\n"
                                    "FROM ALL_CONS_COLUMNS cc, ALL_TAB_COLUMNS TC\n"
                                    "WHERE cc.OWNER = :OWNER\n"
                                    "AND tc.OWNER = :OWNER\n"
                                    "AND cc.CONSTRAINT_NAME = :CONSTRAINT_NAME\n"
                                    "AND tc.TABLE_NAME = cc.TABLE_NAME\n"
                                    "AND tc.COLUMN_NAME = cc.COLUMN_NAME\n"
                                    "ORDER BY POSITION"));
        q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
        q.ParamByName(QStringLiteral("CONSTRAINT_NAME"))->SetAsString(constraint);
        q.Open();
        AIsKey = !q.Eof();
        while (!q.Eof()) {
            AList << q.Fields(0)->AsString();
            if (q.Fields(1)->AsString() == QLatin1String("Y"))
                AIsKey = false;
            q.Next();
        }
        return;
    }
    q.Close();
    QString sql = QStringLiteral("SELECT u.COLUMN_NAME\n"
                                 "FROM ALL_UPDATABLE_COLUMNS u, %1 t\n"
                                 "WHERE u.OWNER = :OWNER\n"
                                 "AND u.TABLE_NAME = :TABLE_NAME\n"
                                 "AND t.OWNER = :OWNER\n"
                                 "AND t.TABLE_NAME = :TABLE_NAME\n"
                                 "AND t.COLUMN_NAME = u.COLUMN_NAME\n"
                                 "AND t.DATA_TYPE NOT IN ('CLOB', 'BLOB', 'LONG', 'LONG RAW', 'SDO_GEOMETRY', "
                                 "'MDSYS.SDO_GEOMETRY')\n"
                                 "AND u.UPDATABLE = 'YES'\n")
                      .arg(IsOra11() ? QStringLiteral("ALL_TAB_COLS") : QStringLiteral("ALL_TAB_COLUMNS"));
    if (IsOra12())
        sql += QStringLiteral("AND t.VIRTUAL_COLUMN = 'NO'\nAND t.USER_GENERATED = 'YES'\n");
    else if (IsOra11())
        sql += QStringLiteral("AND t.VIRTUAL_COLUMN = 'NO'\nAND t.HIDDEN_COLUMN = 'NO'\n");
    sql += QStringLiteral("ORDER BY COLUMN_ID");
    q.SetSQLText(sql);
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(ATable);
    q.Open();
    while (!q.Eof()) {
        AList << q.Fields(0)->AsString();
        q.Next();
    }
}

QVariant GetInitParameter(const QString &AName)
{
    oda::TOraSession *main = UtilsOracleContext().OraSession;
    if (!main || !main->Connected())
        return QString();
    try {
        TQyTempUse use;
        oda::TOraQuery &q = use.Query();
        q.SetSQLText(QStringLiteral("SELECT VALUE FROM SYS.V_$PARAMETER WHERE NAME = :NAME"));
        q.ParamByName(QStringLiteral("NAME"))->SetAsString(AName.toLower());
        q.Open();
        if (q.Eof() || q.Fields(0)->IsNull())
            return QString();
        return q.Fields(0)->Value();
    } catch (const std::exception &) {
        return QString();
    }
}

QString GetNlsLengthSemantics(bool AInstance)
{
    TQyTempUse use;
    oda::TOraQuery &q = use.Query();
    q.SetSQLText(AInstance ? QStringLiteral("select value from nls_instance_parameters where parameter = "
                                            "'NLS_LENGTH_SEMANTICS'")
                           : QStringLiteral("select value from nls_session_parameters where parameter = "
                                            "'NLS_LENGTH_SEMANTICS'"));
    q.Open();
    return q.Eof() ? QString() : q.Fields(0)->AsString();
}

bool DictionaryStatisticsAreFresh()
{
    const QString days = SelectSingleValue(
        QStringLiteral("select to_char(trunc(sysdate-max(last_analyzed))) from all_tables where owner = 'SYS' "
                       "and table_name like '%$'"));
    if (days.isEmpty())
        return false;
    bool ok = false;
    const int n = days.toInt(&ok);
    if (!ok)
        throw os::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(days));
    return n <= 60;
}

void ExecSql(const QString &ASql)
{
    // Line feeds stay: a "--" comment must end at its line, not swallow the rest.
    QString text = ASql;
    for (QChar &c : text)
        if (c.unicode() < 32 && c != QLatin1Char('\n'))
            c = QLatin1Char(' ');
    TSqlWaitCursor cursor;
    try {
        runOnSessionSql(text);
    } catch (...) {
        enableCommitRollback();
        throw;
    }
    enableCommitRollback();
}

bool ExecuteDdl(const QString &ASql)
{
    const TUtilsOracleContext &c = UtilsOracleContext();
    QString text = ASql;
    bool previewed = false;
    if ((!c.SqlPreview || c.SqlPreview()) && c.ShowSqlPreview && !StatementHoldsPassword(text)) {
        previewed = true;
        if (!c.ShowSqlPreview(text))
            Abort();
    }
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    for (QChar &ch : text)
        if (ch.unicode() < 32 && ch != QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    TSqlWaitCursor cursor;
    try {
        runOnSessionSql(text);
    } catch (const oda::EOraError &e) {
        if (e.ErrorCode() != 24344) {
            enableCommitRollback();
            throw;
        }
    } catch (...) {
        enableCommitRollback();
        throw;
    }
    enableCommitRollback();
    return previewed;
}

bool IsInTransaction()
{
    oda::TOraSession *s = CurrentOraSession();
    if (!s || !s->Connected())
        return false;
    // The server's answer also corrects the session's own record, so both say the same.
    bool open = true;
    if (IsOra817()) {
        open = !SelectSingleValue(QStringLiteral("select Dbms_transaction.LOCAL_TRANSACTION_ID  from dual")).isEmpty();
    } else {
        const TUtilsOracleContext &c = UtilsOracleContext();
        if (!c.CanSelectDbaViews || !c.CanSelectDbaViews())
            return true;
        open = !SelectSingleValue(QStringLiteral("select taddr from sys.v_$session where audsid = userenv('SESSIONID')"))
                    .isEmpty();
    }
    s->NoteTransactionState(open);
    return open;
}

void SetCurrentSchema(bool AUseSelectedSchema)
{
    const TUtilsOracleContext &c = UtilsOracleContext();
    QString schema;
    const QString current = c.CurrentSchema ? c.CurrentSchema() : QString();
    if (AUseSelectedSchema && current != QLatin1String("PUBLIC") && !current.isEmpty())
        schema = current;
    else {
        oda::TOraSession *s = CurrentOraSession();
        schema = plainUserName(s ? s->Username() : QString());
        if (schema.isEmpty())
            schema = SelectSingleValue(QStringLiteral("SELECT USER FROM DUAL"));
    }
    if (schema.contains(QLatin1Char('"')))
        throw EErrorMessage(QStringLiteral("The schema name %1 holds a double quote and cannot be set.").arg(schema));
    try {
        ExecSql(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = \"") + schema + QLatin1Char('"'));
    } catch (const std::exception &) {
        return;
    }
    try {
        if (c.SaveConnectionProperty)
            c.SaveConnectionProperty(QStringLiteral("current_schema"), schema);
    } catch (const std::exception &) {
    }
}

void SetModuleAndAction(const QString &AModule, const QString &AAction)
{
    oda::TOraSession *s = CurrentOraSession();
    if (!s || !s->Connected() || !IsOra73())
        return;
    TSqlWaitCursor cursor;
    const oda::TOraSession::TBookkeepingCall bookkeeping(*s);
    try {
        oda::TOraSQL *sql = s->SQL();
        if (!AModule.isEmpty()) {
            sql->SetSQLText(QStringLiteral("BEGIN dbms_application_info.set_module(:MODULE, :ACTION); END;"));
            sql->ParamByName(QStringLiteral("MODULE"))->SetAsString(AModule);
        } else {
            sql->SetSQLText(QStringLiteral("BEGIN dbms_application_info.set_action(:ACTION); END;"));
        }
        sql->ParamByName(QStringLiteral("ACTION"))->SetAsString(AAction);
        sql->SetNonBlocking(false);
        sql->Execute();
    } catch (const std::exception &e) {
        enableCommitRollback();
        if (UtilsOracleContext().ShowException)
            UtilsOracleContext().ShowException(e);
        return;
    }
    enableCommitRollback();
}

void SetClientInfo(const QString &AText)
{
    oda::TOraSession *s = CurrentOraSession();
    if (!s || !s->Connected() || !IsOra8())
        return;
    const oda::TOraSession::TBookkeepingCall bookkeeping(*s);
    try {
        oda::TOraSQL *sql = s->SQL();
        sql->SetSQLText(QStringLiteral("BEGIN dbms_application_info.set_client_info(:INFO); END;"));
        sql->ParamByName(QStringLiteral("INFO"))->SetAsString(AText);
        sql->SetNonBlocking(false);
        sql->Execute();
    } catch (const std::exception &) {
    }
}

void SetRuleHintMacro(oda::TOraQuery &AQuery)
{
    oda::TMacro *m = AQuery.Macros().MacroByName(QStringLiteral("HINT"));
    if (!m)
        return;
    const bool rule = UtilsOracleContext().UseRuleHint && UtilsOracleContext().UseRuleHint();
    m->SetValue(rule ? QStringLiteral("/*+RULE*/") : QString());
}

void ExplainConstraintError(oda::EOraError &AError)
{
    const int code = AError.ErrorCode();
    if (code != 2290 && code != 2291 && code != 2292)
        return;
    const QString msg = AError.Message();
    const qsizetype open = msg.indexOf(QLatin1Char('('));
    const qsizetype close = msg.indexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return;
    const QString inner = msg.mid(open + 1, close - open - 1);
    const qsizetype dot = inner.indexOf(QLatin1Char('.'));
    const QString owner = dot < 0 ? QString() : inner.left(dot);
    const QString name = dot < 0 ? inner : inner.mid(dot + 1);
    QString explanation;
    if (code == 2290) {
        explanation = QStringLiteral("CHECK (")
                      + SelectSingleValueWithParams(QStringLiteral("SELECT SEARCH_CONDITION FROM SYS.ALL_CONSTRAINTS "
                                                                   "WHERE OWNER = :1 AND CONSTRAINT_NAME = :2"),
                                                    {owner, name})
                            .trimmed()
                      + QLatin1Char(')');
    } else if (code == 2291) {
        explanation = QStringLiteral("(Parent table: ")
                      + SelectSingleValueWithParams(
                          QStringLiteral("SELECT PK.TABLE_NAME FROM SYS.ALL_CONSTRAINTS PK, SYS.ALL_CONSTRAINTS FK\n"
                                         "WHERE FK.OWNER = :1\nAND FK.CONSTRAINT_NAME = :2\n"
                                         "AND FK.CONSTRAINT_TYPE = 'R'\nAND PK.OWNER = FK.R_OWNER\n"
                                         "AND PK.CONSTRAINT_NAME = FK.R_CONSTRAINT_NAME\n"
                                         "AND PK.CONSTRAINT_TYPE IN ('P','U')"),
                          {owner, name})
                      + QLatin1Char(')');
    } else {
        // The owner in the message is the foreign key's own, so the child is looked up by it.
        explanation = QStringLiteral("(Child table: ")
                      + SelectSingleValueWithParams(QStringLiteral("SELECT TABLE_NAME FROM ALL_CONSTRAINTS\n"
                                                                   "WHERE OWNER = :1\nAND CONSTRAINT_NAME = :2"),
                                                    {owner, name})
                      + QLatin1Char(')');
    }
    AError.SetMessage(msg + QStringLiteral("\r\n") + explanation);
}

// ---- DML text, NLS lines, tabbed text --------------------------------------------------------------

namespace {

// Columns whose content is large: written only when the edit changed them, so that editing another
// column never rewrites or empties them.
bool isLargeType(const QString &AType)
{
    return AType == QLatin1String("BLOB") || AType == QLatin1String("CLOB") || AType == QLatin1String("NCLOB")
           || AType == QLatin1String("LONG") || AType == QLatin1String("LONG RAW");
}

struct TDmlColumn
{
    QString name, quoted, type;
    bool comparable = false, updatable = false;
    // "OLD_" and the name must stay within the server's 30 characters of a bind name.
    bool shortName() const { return name.size() <= 26; }
    QString condition() const
    {
        const QString old = QuoteIdentifier(QStringLiteral("OLD_") + name);
        return QStringLiteral("((") + quoted + QStringLiteral(" = :") + old + QStringLiteral(") OR (") + quoted
               + QStringLiteral(" IS NULL AND :") + old + QStringLiteral(" IS NULL))");
    }
};

const QString kRowIdBind = QStringLiteral("VORN_ROWID");
const QString kSavepoint = QStringLiteral("VORN_ROW_CHANGE");

// The column list of one BuildUpdateSql call, kept on the query: every write gets its UPDATE and
// DELETE text for the record being written, and is checked to reach exactly that one row.
class TUpdatePlan : public QObject
{
public:
    using QObject::QObject;
    QString Target;
    QList<TDmlColumn> Columns;
    bool LockRows = false; // a table: the row is locked and the statement pinned to its ROWID
    bool DmlRefresh = false;
    bool HasUpdate = false, HasDelete = false;
    QStringList UpdateWhere, DeleteWhere; // conditions of the statement being written

    QStringList updateFor(const oda::TOraQuery &AQuery)
    {
        UpdateWhere.clear();
        if (!HasUpdate)
            return {};
        QStringList sets;
        for (const TDmlColumn &c : Columns) {
            const oda::TOraField *f = c.updatable ? AQuery.FindField(c.name) : nullptr;
            // A column the query does not hold would be written as NULL.
            if (!f || (isLargeType(c.type) && !AQuery.ColumnModified(f->Column())))
                continue;
            sets << (sets.isEmpty() ? QStringLiteral("  ") : QStringLiteral(",   ")) + c.quoted + QStringLiteral(" = :")
                        + c.quoted;
        }
        for (const TDmlColumn &c : Columns)
            if (c.updatable && c.comparable && c.shortName() && AQuery.FindField(c.name))
                UpdateWhere << c.condition();
        if (sets.isEmpty() || UpdateWhere.isEmpty()) {
            UpdateWhere.clear();
            return {};
        }
        QStringList r{QStringLiteral("UPDATE ") + Target + QStringLiteral(" SET")};
        r << sets << whereLines(UpdateWhere) << returning(AQuery);
        return r;
    }

    QStringList deleteFor(const oda::TOraQuery &AQuery)
    {
        DeleteWhere.clear();
        if (!HasDelete)
            return {};
        for (const TDmlColumn &c : Columns)
            if (c.comparable && c.shortName() && AQuery.FindField(c.name))
                DeleteWhere << c.condition();
        if (DeleteWhere.isEmpty())
            return {};
        return QStringList{QStringLiteral("DELETE FROM ") + Target} + whereLines(DeleteWhere);
    }

private:
    QStringList whereLines(const QStringList &AConditions) const
    {
        QStringList r;
        for (const QString &c : AConditions)
            r << (r.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) + c;
        if (LockRows)
            r << QStringLiteral("AND ROWID = :") + kRowIdBind;
        return r;
    }
    QStringList returning(const oda::TOraQuery &AQuery) const
    {
        if (!DmlRefresh)
            return {};
        QStringList names, binds;
        for (const TDmlColumn &c : Columns) {
            if (!AQuery.FindField(c.name))
                continue;
            names << c.quoted;
            binds << QLatin1Char(':') + c.quoted;
        }
        if (names.isEmpty())
            return {};
        return {QStringLiteral("RETURNING ") + names.join(QStringLiteral(", ")),
                QStringLiteral("INTO ") + binds.join(QStringLiteral(", "))};
    }
};

void runOnConnection(oda::TOraSession &ASession, const QString &ASql)
{
    ASession.CheckIdle(); // a background statement gives way; a running one refuses
    auto st = ASession.Connection()->createStatement();
    st->prepare(ASql);
    std::vector<oda::BindParam> none;
    st->execute(none);
}

void buildUpdateSql(const QString &AOwner, const QString &ATable, oda::TOraQuery &AQuery, bool AHasInsteadOfTriggers,
                    bool AIsView, QStringList &AReadOnlyColumns)
{
    AReadOnlyColumns.clear();
    TSqlWaitCursor cursor;
    const QString comparable = QStringLiteral(
        "  DECODE( c.DATA_TYPE, 'LONG', 'NO', 'LONG RAW', 'NO', 'CLOB', 'NO', 'BLOB', 'NO', 'XMLTYPE', 'NO', "
        "'YES') COMPARABLE,");
    const QString tabCols = IsOra11() ? QStringLiteral("ALL_TAB_COLS") : QStringLiteral("ALL_TAB_COLUMNS");
    QStringList sql;
    sql << QStringLiteral("SELECT c.COLUMN_NAME, c.DATA_TYPE,") << comparable;
    if (AHasInsteadOfTriggers) {
        sql << QStringLiteral("  decode( t.column_name, null, 'NO', 'YES') UPDATABLE")
            << QStringLiteral("FROM %1 c,").arg(tabCols) << QStringLiteral("  ( SELECT distinct  C.COLUMN_NAME")
            << QStringLiteral("    FROM ALL_TRIGGER_COLS C, ALL_TRIGGERS T")
            << QStringLiteral("    WHERE C.TABLE_OWNER = :OWNER") << QStringLiteral("    AND C.TABLE_NAME = :TABLE_NAME")
            << QStringLiteral("    AND T.OWNER = C.TRIGGER_OWNER")
            << QStringLiteral("    AND T.TRIGGER_NAME = C.TRIGGER_NAME")
            << QStringLiteral("    AND TRIGGER_TYPE = 'INSTEAD OF'") << QStringLiteral("    AND STATUS = 'ENABLED'")
            << QStringLiteral("    AND COLUMN_USAGE = 'NEW IN'") << QStringLiteral("    ORDER BY COLUMN_NAME")
            << QStringLiteral("  ) t") << QStringLiteral("WHERE c.OWNER = :OWNER")
            << QStringLiteral("AND c.TABLE_NAME = :TABLE_NAME") << QStringLiteral("AND c.COLUMN_NAME = t.COLUMN_NAME(+)");
    } else {
        if (IsOra11())
            sql << QStringLiteral("DECODE( c.VIRTUAL_COLUMN, 'YES', 'NO',  ")
                << QStringLiteral("  DECODE( u.INSERTABLE, 'YES', 'YES', ")
                << QStringLiteral("    DECODE( u.UPDATABLE, 'YES', 'YES', ")
                << QStringLiteral("      DECODE( u.DELETABLE, 'YES', 'YES','NO')))) UPDATABLE ");
        else if (IsOra8())
            sql << QStringLiteral("  DECODE( u.INSERTABLE, 'YES', 'YES', ")
                << QStringLiteral("    DECODE( u.UPDATABLE, 'YES', 'YES', ")
                << QStringLiteral("      DECODE( u.DELETABLE, 'YES', 'YES','NO'))) UPDATABLE ");
        else
            sql << QStringLiteral("  u.UPDATABLE");
        sql << QStringLiteral("FROM ALL_UPDATABLE_COLUMNS u, %1 c").arg(tabCols) << QStringLiteral("WHERE u.OWNER = :OWNER")
            << QStringLiteral("AND u.TABLE_NAME = :TABLE_NAME") << QStringLiteral("AND c.OWNER = :OWNER")
            << QStringLiteral("AND c.TABLE_NAME = :TABLE_NAME") << QStringLiteral("AND u.OWNER = c.OWNER")
            << QStringLiteral("AND u.TABLE_NAME = c.TABLE_NAME") << QStringLiteral("AND u.COLUMN_NAME = c.COLUMN_NAME");
    }
    QList<TDmlColumn> cols;
    {
        auto q = std::make_unique<oda::TOraQuery>();
        q->SetSession(CurrentOraSession());
        q->SetSQL(sql);
        q->ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
        q->ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(ATable);
        q->Open();
        while (!q->Eof()) {
            TDmlColumn c;
            c.name = q->Fields(0)->AsString();
            c.quoted = QuoteIdentifier(c.name);
            c.type = q->Fields(1)->AsString();
            c.comparable = q->Fields(2)->AsString() == QLatin1String("YES");
            c.updatable = q->Fields(3)->AsString() == QLatin1String("YES");
            cols.append(c);
            q->Next();
        }
    }
    const QString target = QuoteIdentifier(AOwner) + QLatin1Char('.') + QuoteIdentifier(ATable);
    QStringList ins{QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (")};
    QStringList upd{QStringLiteral("UPDATE ") + target + QStringLiteral(" SET")};
    QStringList del{QStringLiteral("DELETE FROM ") + target};
    int nIns = 0, nSet = 0;
    for (const TDmlColumn &c : cols) {
        if (!c.updatable) {
            AReadOnlyColumns << c.name;
            continue;
        }
        ins << (nIns++ ? QStringLiteral(",   ") : QStringLiteral("  ")) + c.quoted;
        // Large columns get their SET line only in the write of a record that changed them.
        if (!isLargeType(c.type))
            upd << (nSet++ ? QStringLiteral(",   ") : QStringLiteral("  ")) + c.quoted + QStringLiteral(" = :") + c.quoted;
    }
    ins << QStringLiteral(") VALUES (");
    int nVal = 0, nUpdCond = 0, nDelCond = 0;
    for (const TDmlColumn &c : cols) {
        if (c.updatable)
            ins << (nVal++ ? QStringLiteral(",   :") : QStringLiteral("  :")) + c.quoted;
        if (c.updatable && c.comparable && c.shortName())
            upd << (nUpdCond++ ? QStringLiteral("AND ") : QStringLiteral("WHERE ")) + c.condition();
        if (c.comparable && c.shortName())
            del << (nDelCond++ ? QStringLiteral("AND ") : QStringLiteral("WHERE ")) + c.condition();
    }
    ins << QStringLiteral(")");
    if (AQuery.DMLRefresh() && !cols.isEmpty()) {
        QStringList names, binds;
        for (const TDmlColumn &c : cols) {
            names << c.quoted;
            binds << QLatin1Char(':') + c.quoted;
        }
        const QString ret = QStringLiteral("RETURNING ") + names.join(QStringLiteral(", "));
        const QString into = QStringLiteral("INTO ") + binds.join(QStringLiteral(", "));
        ins << ret << into;
        upd << ret << into;
    }
    if (nIns == 0)
        ins.clear();
    if (nUpdCond == 0 || nSet == 0)
        upd.clear();
    if (nDelCond == 0)
        del.clear();
    AQuery.SQLInsert = ins;
    AQuery.SQLUpdate = upd;
    AQuery.SQLDelete = del;

    // A new call replaces the plan (and its connections) of an earlier one.
    const QString planName = QStringLiteral("vornUpdatePlan");
    delete AQuery.findChild<QObject *>(planName, Qt::FindDirectChildrenOnly);
    auto *plan = new TUpdatePlan(&AQuery);
    plan->setObjectName(planName);
    plan->Target = target;
    plan->Columns = cols;
    plan->LockRows = !AIsView && !AHasInsteadOfTriggers;
    plan->DmlRefresh = AQuery.DMLRefresh();
    plan->HasUpdate = !upd.isEmpty();
    plan->HasDelete = !del.isEmpty();
    oda::TOraQuery *query = &AQuery;
    QObject::connect(&AQuery, &oda::TOraDataSet::BeforePost, plan, [plan, query] {
        if (query->State() == oda::TDataSetState::Edit && plan->HasUpdate)
            query->SQLUpdate = plan->updateFor(*query);
    });
    QObject::connect(&AQuery, &oda::TOraDataSet::BeforeDelete, plan, [plan, query] {
        if (plan->HasDelete)
            query->SQLDelete = plan->deleteFor(*query);
    });
    // Without a key the conditions compare old values, which duplicate rows share: a write that
    // would reach more (or fewer) rows than the one edited is refused before it is sent.
    auto previous = AQuery.OnBeforeUpdateExecute;
    QPointer<TUpdatePlan> guard(plan);
    AQuery.OnBeforeUpdateExecute = [previous, guard, query](oda::StatementKind kind, std::vector<oda::BindParam> &binds) {
        const bool update = kind == oda::StatementKind::Update;
        if (guard && query->Session() && (update || kind == oda::StatementKind::Delete)) {
            const QStringList &where = update ? guard->UpdateWhere : guard->DeleteWhere;
            if (!where.isEmpty()) {
                const QString rowId = CheckSingleRowChange(*query->Session(), guard->Target, where, binds, update,
                                                           guard->LockRows);
                for (oda::BindParam &b : binds) {
                    if (b.name.compare(kRowIdBind, Qt::CaseInsensitive) == 0) {
                        b.type = oda::ParamType::String;
                        b.value = rowId;
                    }
                }
            }
        }
        if (previous)
            previous(kind, binds);
    };
    // The check counted one row, but the statement itself must have reached exactly one too
    // (a trigger, or the binds changed after the check): else it is undone to the savepoint.
    auto previousAfter = AQuery.OnAfterUpdateExecute;
    AQuery.OnAfterUpdateExecute = [previousAfter, guard, query](oda::StatementKind kind, qint64 rows) {
        const bool update = kind == oda::StatementKind::Update;
        if (guard && query->Session() && (update || kind == oda::StatementKind::Delete)) {
            const QStringList &where = update ? guard->UpdateWhere : guard->DeleteWhere;
            if (!where.isEmpty() && rows != 1) {
                runOnConnection(*query->Session(), QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
                throw EErrorMessage(QStringLiteral("The %1 changed %2 rows of %3 instead of the one edited; it was "
                                                   "undone.")
                                        .arg(update ? QStringLiteral("update") : QStringLiteral("delete"))
                                        .arg(rows)
                                        .arg(guard->Target));
            }
        }
        if (previousAfter)
            previousAfter(kind, rows);
    };
}

} // namespace

void BuildUpdateSql(const QString &AOwner, const QString &ATable, oda::TOraQuery &AQuery,
                    const TTableCache &ATableCache, QStringList &AReadOnlyColumns)
{
    buildUpdateSql(AOwner, ATable, AQuery, ATableCache.HasInsteadOfTriggers(), ATableCache.IsView(), AReadOnlyColumns);
}

void BuildUpdateSql(const QString &AOwner, const QString &ATable, oda::TOraQuery &AQuery,
                    bool AHasInsteadOfTriggers, QStringList &AReadOnlyColumns)
{
    // Without the cache entry only a view with INSTEAD OF triggers is known to be one.
    buildUpdateSql(AOwner, ATable, AQuery, AHasInsteadOfTriggers, AHasInsteadOfTriggers, AReadOnlyColumns);
}

QString CheckSingleRowChange(oda::TOraSession &ASession, const QString &ATarget, const QStringList &AWhere,
                             const std::vector<oda::BindParam> &ABinds, bool AUpdate, bool ALockRow)
{
    // The savepoint lets a refused write release the row locks and leave earlier work of the
    // transaction alone.
    runOnConnection(ASession, QStringLiteral("SAVEPOINT ") + kSavepoint);
    QStringList where;
    for (const QString &c : AWhere)
        where << (where.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) + c;
    oda::TOraQuery q;
    q.SetSession(&ASession);
    // The lock keeps the row from changing between this check and the write.
    q.SetSQL(QStringList{ALockRow ? QStringLiteral("SELECT ROWID FROM ") + ATarget
                                  : QStringLiteral("SELECT NULL FROM ") + ATarget}
             + where + (ALockRow ? QStringList{QStringLiteral("FOR UPDATE NOWAIT")} : QStringList()));
    for (const oda::BindParam &b : ABinds) {
        if (oda::TOraParam *p = q.Params().FindParam(b.name)) {
            p->SetDataType(b.type);
            p->SetValue(b.value);
        }
    }
    qint64 rows = 0;
    QString rowId;
    try {
        q.Open();
        for (; !q.Eof(); q.Next(), ++rows)
            rowId = q.Fields(0)->AsString();
        q.Close();
    } catch (...) {
        try {
            runOnConnection(ASession, QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
        } catch (...) {
        }
        throw;
    }
    if (rows == 1)
        return rowId;
    runOnConnection(ASession, QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
    throw EErrorMessage(QStringLiteral("The %1 would change %2 rows of %3 instead of the one edited; nothing was "
                                       "changed.\nThe table has no key, and other rows hold the same values.")
                            .arg(AUpdate ? QStringLiteral("update") : QStringLiteral("delete"))
                            .arg(rows)
                            .arg(ATarget));
}

namespace {

// A field's display pattern (Qt's date-time letters) as an Oracle format model; empty when the
// pattern holds something Oracle cannot take, so that no statement with a wrong model is written.
QString oracleFormatModel(const QString &pattern)
{
    const bool twelveHours = pattern.contains(QLatin1String("AP"), Qt::CaseInsensitive)
                             || pattern.contains(QLatin1Char('A')) || pattern.contains(QLatin1Char('a'));
    QString out;
    int i = 0;
    const int n = pattern.size();
    while (i < n) {
        const QChar c = pattern.at(i);
        int run = 1;
        while (i + run < n && pattern.at(i + run) == c)
            ++run;
        const char16_t u = c.unicode();
        auto take = [&](const char *model) {
            out += QLatin1String(model);
            i += run;
        };
        switch (u) {
        case 'd':
            take(run >= 4 ? "DAY" : run == 3 ? "DY" : "DD");
            break;
        case 'M':
            take(run >= 4 ? "MONTH" : run == 3 ? "MON" : "MM");
            break;
        case 'y':
            if (run != 2 && run != 4)
                return {};
            take(run == 4 ? "YYYY" : "YY");
            break;
        case 'h':
            take(twelveHours ? "HH" : "HH24");
            break;
        case 'H':
            take("HH24");
            break;
        case 'm':
            take("MI");
            break;
        case 's':
            take("SS");
            break;
        case 'z':
            // Qt's milliseconds follow a separator of their own; Oracle's fractions take it as "FF".
            take(run >= 3 ? "FF3" : "FF");
            break;
        case 't':
            take("TZR");
            break;
        case 'A':
        case 'a':
            // "AP", "ap", "A" or "a"
            out += QLatin1String("AM");
            i += run;
            if (i < n && (pattern.at(i) == QLatin1Char('P') || pattern.at(i) == QLatin1Char('p')))
                ++i;
            break;
        case '\'':
        {
            const int end = pattern.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                return {};
            const QString literal = pattern.mid(i + 1, end - i - 1);
            if (literal.contains(QLatin1Char('"')))
                return {};
            out += QLatin1Char('"') + literal + QLatin1Char('"');
            i = end + 1;
            break;
        }
        default:
            if (c.isLetterOrNumber())
                return {};
            if (u == '"')
                return {};
            out += c;
            ++i;
            break;
        }
    }
    return out;
}

} // namespace

void AddNlsSettingsForDataSet(oda::TOraDataSet &ADataSet, QStringList &ALines)
{
    const QLocale loc;
    QString dateFormat = loc.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + loc.timeFormat(QLocale::LongFormat);
    QString tsFormat;
    bool decimals = false, dates = false, timestamps = false, tzTimestamps = false;
    for (int i = 0; i < ADataSet.FieldCount(); ++i) {
        const oda::TOraField *f = ADataSet.Fields(i);
        const oda::TFieldType t = f->DataType();
        if (t == oda::TFieldType::Float || t == oda::TFieldType::Number || t == oda::TFieldType::LargeInt) {
            decimals = true;
        } else if (t == oda::TFieldType::DateTime) {
            dateFormat = f->DisplayFormat();
            dates = true;
        } else if (t == oda::TFieldType::Timestamp) {
            tsFormat = oracleFormatModel(f->DisplayFormat());
            if (f->OracleType() == oda::OraType::Timestamp)
                timestamps = true;
            else
                tzTimestamps = true;
        }
    }
    const QString us = QStringLiteral("M/d/yyyy h:mm:ss AMPM");
    if (decimals)
        ALines << QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,';");
    if (dates) {
        if (dateFormat == us)
            ALines << QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'MM/DD/YYYY HH:MI:SS AM';");
        else if (dateFormat == QLatin1String("dd/MM/yyyy hh:mm:ss"))
            ALines << QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY HH24:MI:SS';");
        else
            ALines << QStringLiteral("-- ALTER SESSION SET NLS_DATE_FORMAT = 'MM/DD/YYYY HH:MI:SS AM';")
                   << QStringLiteral("-- ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY HH24:MI:SS';");
    }
    if (timestamps) {
        if (!tsFormat.isEmpty())
            ALines << QStringLiteral("ALTER SESSION SET NLS_TIMESTAMP_FORMAT = '") + tsFormat + QStringLiteral("';");
        else if (dateFormat == us)
            ALines << QStringLiteral("ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'M/D/YYYY H:MI:SSXFF AM';");
        else if (dateFormat == QLatin1String("dd.MM.yyyy hh:mm:ss"))
            ALines << QStringLiteral("ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'DD.MM.YYYY HH24:MI:SSXFF';");
        else
            ALines << QStringLiteral("-- ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'MM/DD/YYYY HH:MI:SSXFF AM';")
                   << QStringLiteral("-- ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'DD.MM.YYYY HH24:MI:SSXFF';");
    }
    if (tzTimestamps) {
        if (dateFormat == us)
            ALines << QStringLiteral("ALTER SESSION SET NLS_TIMESTAMP_TZ_FORMAT = 'M/D/YYYY H:MI:SSXFF AM TZR';");
        else if (dateFormat == QLatin1String("dd.MM.yyyy hh:mm:ss"))
            ALines << QStringLiteral("ALTER SESSION SET NLS_TIMESTAMP_TZ_FORMAT = 'DD.MM.YYYY HH24:MI:SSXFF TZR';");
        else
            ALines << QStringLiteral("-- ALTER SESSION SET NLS_TIMESTAMP_TZ_FORMAT = 'MM/DD/YYYY HH:MI:SSXFF AM TZR';")
                   << QStringLiteral("-- ALTER SESSION SET NLS_TIMESTAMP_TZ_FORMAT = 'DD.MM.YYYY HH24:MI:SSXFF TZR';");
    }
}

void DataSetToTabbedText(oda::TOraDataSet &ADataSet, QStringList &ALines, QPlainTextEdit *ATextView)
{
    ADataSet.DisableControls();
    struct Enable
    {
        oda::TOraDataSet &ds;
        ~Enable() { ds.EnableControls(); }
    } enable{ADataSet};
    ADataSet.First();
    const int n = ADataSet.FieldCount();
    QList<int> widths(n, 0);
    QStringList header;
    for (int i = 0; i < n; ++i) {
        const oda::TOraField *f = ADataSet.Fields(i);
        if (!f->Visible())
            continue;
        header << f->FieldName();
        widths[i] = int(f->FieldName().size());
    }
    QStringList lines{header.join(QLatin1Char('\t'))};
    while (!ADataSet.Eof()) {
        QStringList cells;
        for (int i = 0; i < n; ++i) {
            const oda::TOraField *f = ADataSet.Fields(i);
            if (!f->Visible())
                continue;
            QString t = f->IsMemo() ? f->AsString() : f->Text();
            t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            t.replace(QLatin1Char('\n'), QLatin1Char(' '));
            // A tab inside a value would shift every later column.
            t.replace(QLatin1Char('\t'), QLatin1Char(' '));
            while (!t.isEmpty() && t.back() == QLatin1Char(' '))
                t.chop(1);
            widths[i] = std::max(widths[i], int(t.size()));
            cells << t;
        }
        lines << cells.join(QLatin1Char('\t'));
        ADataSet.Next();
    }
    ALines = lines;
    if (ATextView && n > 0) {
        QList<QTextOption::Tab> tabs;
        const qreal charWidth = ATextView->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        int stop = 0;
        for (int i = 0; i < n; ++i) {
            if (i == 0)
                stop = widths[0] + 1;
            else if (ADataSet.Fields(i)->Visible())
                stop += widths[i] + 1;
            tabs.append(QTextOption::Tab(stop * charWidth, QTextOption::LeftTab));
        }
        QTextOption opt = ATextView->document()->defaultTextOption();
        opt.setTabs(tabs);
        ATextView->document()->setDefaultTextOption(opt);
    }
}

bool RefreshFieldDefs(oda::TOraDataSet &ADataSet)
{
    auto *q = qobject_cast<oda::TOraQuery *>(&ADataSet);
    if (q) {
        try {
            q->RefreshFieldDefs();
        } catch (const std::exception &) {
            try {
                if (q->Prepared())
                    q->Unprepare();
                q->Prepare();
                q->Unprepare();
            } catch (const std::exception &) {
            }
        }
        if (q->FieldCount() == 0) {
            try {
                q->RefreshFieldDefs();
            } catch (const std::exception &) {
            }
        }
    }
    for (int i = 0; i < ADataSet.FieldCount(); ++i)
        if (ADataSet.Fields(i)->DataType() == oda::TFieldType::Cursor
            || ADataSet.Fields(i)->DataType() == oda::TFieldType::Object)
            ADataSet.Fields(i)->SetVisible(false);
    return ADataSet.FieldCount() > 0;
}

// ---- foreign-key lookup --------------------------------------------------------------------------

TLookupInfo::TLookupInfo(const QString &AFkName, const QString &ARefOwner, const QString &ARefTableName,
                         const QStringList &AFkCols, const QStringList &ARefCols, const QString &ASqlLookup)
    : FFkName(AFkName), FRefOwner(ARefOwner), FRefTableName(ARefTableName), FFkCols(AFkCols), FRefCols(ARefCols),
      FSqlLookup(ASqlLookup)
{
}

QString TLookupInfo::GetRefColumnName(const QString &AColumnName) const
{
    for (int i = 0; i < FFkCols.size() && i < FRefCols.size(); ++i)
        if (QString::compare(FFkCols[i], AColumnName, Qt::CaseInsensitive) == 0)
            return FRefCols[i];
    return {};
}

namespace {

// One entry per owner.table.column as the callers passed them (letter case ignored).
QHash<QString, std::shared_ptr<TLookupInfo>> &lookupInfoCache()
{
    static QHash<QString, std::shared_ptr<TLookupInfo>> cache;
    return cache;
}

QString lookupKey(const QString &AOwner, const QString &ATable, const QString &AColumn)
{
    return (AOwner + QLatin1Char('.') + ATable + QLatin1Char('.') + AColumn).toUpper();
}

// A real table or view of the owner is never replaced by a synonym of the same name elsewhere.
bool ownerHasTableOrView(oda::TOraQuery &q, const QString &AOwner, const QString &ATable)
{
    q.Close();
    q.SetSQLText(QStringLiteral("SELECT COUNT(*) FROM ALL_OBJECTS\n"
                                "WHERE OWNER = :OWNER\n"
                                "AND OBJECT_NAME = :OBJECT_NAME\n"
                                "AND OBJECT_TYPE IN ('TABLE', 'VIEW')"));
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
    q.ParamByName(QStringLiteral("OBJECT_NAME"))->SetAsString(ATable);
    q.Open();
    const bool found = !q.Eof() && q.Fields(0)->AsInteger() > 0;
    q.Close();
    return found;
}

oda::ParamType paramTypeFor(vgrid::FieldKind AKind)
{
    switch (AKind) {
    case vgrid::FieldKind::String: return oda::ParamType::String;
    case vgrid::FieldKind::WideString: return oda::ParamType::WideString;
    case vgrid::FieldKind::Integer: return oda::ParamType::Integer;
    case vgrid::FieldKind::DateTime: return oda::ParamType::DateTime;
    case vgrid::FieldKind::Timestamp: return oda::ParamType::Timestamp;
    case vgrid::FieldKind::VarBytes: return oda::ParamType::Raw;
    default: return oda::ParamType::Unknown; // the value's own type decides (exact numbers)
    }
}

// The value of a key column in the record; false when the record has no such column.
using TKeyValueOf = std::function<bool(const QString &AFieldName, QVariant &AValue, vgrid::FieldKind &AKind)>;

QString lookupTextForRecord(const QStringList &ASqlLookup, const TKeyValueOf &AValueOf, const QString &ASeparator)
{
    if (ASqlLookup.isEmpty() || ASqlLookup.join(QString()).trimmed().isEmpty())
        return {};
    const bool withNames = ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"),
                                              QStringLiteral("ColumnNamesInTooltips"), false);
    TQyTempUse use;
    oda::TOraQuery &q = use.Query();
    q.SetSQL(ASqlLookup);
    struct TKeyValue
    {
        QString Name;
        QVariant Value;
        vgrid::FieldKind Kind;
    };
    std::vector<TKeyValue> values;
    oda::TMacros &macros = q.Macros();
    for (int i = 0; i < macros.Count(); ++i) {
        oda::TMacro *m = macros.Items(i);
        const QString name = StripQuotes(m->Name());
        QVariant value;
        vgrid::FieldKind kind = vgrid::FieldKind::Unknown;
        if (!AValueOf(name, value, kind))
            return QStringLiteral("Cannot lookup composite foreign key because the value for ") + name
                   + QStringLiteral(" is not available.");
        // No referenced row has a NULL key part; "IS NULL" could only find an unrelated one.
        if (value.isNull() || !value.isValid())
            return {};
        m->SetValue(QStringLiteral(" = :") + m->Name());
        values.push_back({name, value, kind});
    }
    for (const TKeyValue &v : values) {
        oda::TOraParam *p = q.ParamByName(v.Name);
        p->SetDataType(paramTypeFor(v.Kind));
        p->SetValue(v.Value);
    }
    q.Open();
    QString text;
    if (!q.Eof()) {
        for (int i = 0; i < q.FieldCount(); ++i) {
            const oda::TOraField *f = q.Fields(i);
            if (!text.isEmpty())
                text += ASeparator;
            if (withNames)
                text += f->FieldName().toLower() + QStringLiteral(": ");
            text += f->DisplayText();
        }
    }
    return text;
}

} // namespace

void ClearLookupInfoCache() { lookupInfoCache().clear(); }

int LookupInfoCacheCount() { return int(lookupInfoCache().size()); }

bool LookupCanRunNow()
{
    const TUtilsOracleContext &ctx = UtilsOracleContext();
    oda::TOraSession *s = CurrentOraSession();
    return s && s->Connected() && !s->Executing() && ctx.qyTemp && !g_qyTempInUse && !ctx.qyTemp->Active();
}

void GetLookupInfo(const QString &AOwner, const QString &ATable, const QString &AColumn, QString &AFkName,
                   QString &ARefOwner, QString &ARefTable, QString &ARefColumn, QStringList &ASqlLookup)
{
    if (ATable.isEmpty()) {
        ASqlLookup.clear();
        return;
    }
    const QString key = lookupKey(AOwner, ATable, AColumn);
    if (const auto cached = lookupInfoCache().value(key)) {
        AFkName = cached->FkName();
        ARefOwner = cached->RefOwner();
        ARefTable = cached->RefTableName();
        ARefColumn = cached->GetRefColumnName(AColumn);
        ASqlLookup = cached->SqlLookup().isEmpty() ? QStringList() : cached->SqlLookup().split(QLatin1Char('\n'));
        return;
    }
    TSqlWaitCursor cursor;
    QString owner = AOwner;
    QString table = ATable;
    {
        // The synonym's own routine uses the shared query; it runs before this use of it.
        bool real = false;
        {
            TQyTempUse use;
            real = ownerHasTableOrView(use.Query(), owner, table);
        }
        if (!real)
            ResolveSynonym(owner, table);
    }
    TQyTempUse use;
    oda::TOraQuery &q = use.Query();
    q.SetSQLText(QStringLiteral("SELECT C.OWNER, C.TABLE_NAME, CC.CONSTRAINT_NAME,\n"
                                "NVL(COUNT(CC1.COLUMN_NAME), 0) COL_COUNT,\n"
                                "NVL(COUNT(CC1.COLUMN_NAME), 999) CONS_ORDER\n"
                                "FROM SYS.ALL_CONSTRAINTS C, SYS.ALL_CONS_COLUMNS CC, SYS.ALL_CONS_COLUMNS CC1\n"
                                "WHERE C.OWNER = :OWNER\n"
                                "AND C.TABLE_NAME = :TABLE_NAME\n"
                                "AND C.CONSTRAINT_TYPE  = 'R'\n"
                                "AND CC.OWNER = :OWNER\n"
                                "AND CC.COLUMN_NAME = :COLUMN_NAME\n"
                                "AND CC.CONSTRAINT_NAME = C.CONSTRAINT_NAME\n"
                                "AND CC.OWNER = C.OWNER\n"
                                "AND CC1.OWNER = :OWNER\n"
                                "AND CC1.CONSTRAINT_NAME = C.CONSTRAINT_NAME\n"
                                "GROUP BY C.OWNER, C.TABLE_NAME, CC.CONSTRAINT_NAME\n"
                                "ORDER BY CONS_ORDER"));
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(owner);
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(table);
    q.ParamByName(QStringLiteral("COLUMN_NAME"))->SetAsString(AColumn);
    q.Open();
    const QString fkName = q.Eof() ? QString() : q.FieldByName(QStringLiteral("CONSTRAINT_NAME"))->AsString();
    q.Close();

    QString refOwner, refTable, refColumn;
    QStringList fkCols, refCols, shown;
    if (!fkName.isEmpty()) {
        q.SetSQLText(QStringLiteral(
            "SELECT C1.OWNER, C1.TABLE_NAME, CC1.COLUMN_NAME,\n"
            "C2.OWNER R_OWNER, C2.TABLE_NAME R_TABLE_NAME, CC2.COLUMN_NAME R_COLUMN_NAME,\n"
            "C1.R_CONSTRAINT_NAME\n"
            "FROM SYS.ALL_CONSTRAINTS C1, SYS.ALL_CONSTRAINTS C2, SYS.ALL_CONS_COLUMNS CC1, SYS.ALL_CONS_COLUMNS CC2\n"
            "WHERE C1.OWNER = :OWNER\n"
            "AND C1.TABLE_NAME = :TABLE_NAME\n"
            "AND C1.CONSTRAINT_NAME = :CONSTRAINT_NAME\n"
            "AND C1.CONSTRAINT_TYPE  = 'R'\n"
            "AND CC1.OWNER = :OWNER\n"
            "AND CC1.CONSTRAINT_NAME = C1.CONSTRAINT_NAME\n"
            "AND C2.OWNER = C1.R_OWNER\n"
            "AND C2.CONSTRAINT_NAME = C1.R_CONSTRAINT_NAME\n"
            "AND CC2.OWNER = C1.R_OWNER\n"
            "AND CC2.CONSTRAINT_NAME = C1.R_CONSTRAINT_NAME\n"
            "AND CC1.POSITION = CC2.POSITION\n"
            "ORDER BY CC1.POSITION"));
        q.ParamByName(QStringLiteral("OWNER"))->SetAsString(owner);
        q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(table);
        q.ParamByName(QStringLiteral("CONSTRAINT_NAME"))->SetAsString(fkName);
        q.Open();
        if (!q.Eof()) {
            refOwner = q.FieldByName(QStringLiteral("R_OWNER"))->AsString();
            refTable = q.FieldByName(QStringLiteral("R_TABLE_NAME"))->AsString();
        }
        while (!q.Eof()) {
            const QString col = q.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
            const QString rcol = q.FieldByName(QStringLiteral("R_COLUMN_NAME"))->AsString();
            fkCols << col;
            refCols << rcol;
            if (col == AColumn)
                refColumn = rcol;
            q.Next();
        }
        q.Close();
    }
    if (!refTable.isEmpty()) {
        q.SetSQLText(QStringLiteral("SELECT COLUMN_NAME\n"
                                    "FROM SYS.ALL_TAB_COLUMNS\n"
                                    "WHERE OWNER = :OWNER\n"
                                    "AND TABLE_NAME = :TABLE_NAME\n"
                                    "AND DATA_TYPE IN ('NUMBER', 'DATE', 'VARCHAR2', 'CHAR', 'VARCHAR')\n"
                                    "AND COLUMN_ID <=20\n"
                                    "ORDER BY COLUMN_ID"));
        q.ParamByName(QStringLiteral("OWNER"))->SetAsString(refOwner);
        q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(refTable);
        q.Open();
        while (!q.Eof()) {
            shown << q.Fields(0)->AsString();
            q.Next();
        }
        q.Close();
    }
    // Without a column to show or a key to match there is nothing to look up: a query without
    // a select list fails, and one without a condition would read the whole master table.
    QStringList lines;
    if (!shown.isEmpty() && !fkCols.isEmpty()) {
        for (int i = 0; i < shown.size(); ++i)
            lines << (i == 0 ? QStringLiteral("SELECT ") : QStringLiteral("  , ")) + QuoteIdentifier(shown[i]);
        lines << QStringLiteral("FROM ") + QuoteIdentifier(refOwner) + QLatin1Char('.') + QuoteIdentifier(refTable);
        for (int i = 0; i < fkCols.size(); ++i)
            lines << (i == 0 ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) + QuoteIdentifier(refCols[i])
                         + QStringLiteral(" &") + QuoteIdentifier(fkCols[i]);
    }
    lookupInfoCache().insert(key, std::make_shared<TLookupInfo>(fkName, refOwner, refTable, fkCols, refCols,
                                                                lines.join(QLatin1Char('\n'))));
    AFkName = fkName;
    ARefOwner = refOwner;
    ARefTable = refTable;
    ARefColumn = refColumn;
    ASqlLookup = lines;
}

void LookupTextForGridRecord(const QStringList &ASqlLookup, const vgrid::GridDataSource &ASource, int ARow,
                             QString &AText)
{
    AText = lookupTextForRecord(
        ASqlLookup,
        [&](const QString &AName, QVariant &AValue, vgrid::FieldKind &AKind) {
            for (int f = 0; f < ASource.fieldCount(); ++f)
                if (ASource.field(f).name == AName) {
                    AValue = ASource.isNull(ARow, f) ? QVariant() : ASource.value(ARow, f);
                    AKind = ASource.field(f).kind;
                    return true;
                }
            return false;
        },
        QStringLiteral(";  "));
}

void LookupTextForVerticalGrid(const QStringList &ASqlLookup, const vgrid::RecordView &AView, QString &AText)
{
    AText.clear();
    const vgrid::GridDataSource *src = AView.dataSource();
    if (!src || src->currentRow() < 0)
        return;
    const int row = src->currentRow();
    AText = lookupTextForRecord(
        ASqlLookup,
        [&](const QString &AName, QVariant &AValue, vgrid::FieldKind &AKind) {
            for (const vgrid::RecordRow &r : AView.recordModel()->rows())
                if (r.field >= 0 && r.field < src->fieldCount() && src->field(r.field).name == AName) {
                    AValue = src->isNull(row, r.field) ? QVariant() : src->value(row, r.field);
                    AKind = src->field(r.field).kind;
                    return true;
                }
            return false;
        },
        QStringLiteral(", "));
}

bool GetColumnComment(const QString &AOwner, const QString &ATable, const QString &AColumn, QString &AComment)
{
    AComment.clear();
    TQyTempUse use;
    oda::TOraQuery &q = use.Query();
    q.SetSQLText(QStringLiteral("SELECT COMMENTS FROM ALL_COL_COMMENTS\n"
                                "WHERE OWNER = :OWNER\n"
                                "AND TABLE_NAME = :TABLE_NAME\n"
                                "AND COLUMN_NAME = :COLUMN_NAME"));
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(ATable);
    q.ParamByName(QStringLiteral("COLUMN_NAME"))->SetAsString(AColumn);
    q.Open();
    if (q.Eof())
        return false;
    AComment = q.Fields(0)->IsNull() ? QString() : q.Fields(0)->AsString();
    return true;
}

bool ResolveSynonym(QString &AOwner, QString &AName)
{
    TQyTempUse use;
    oda::TOraQuery &q = use.Query();
    q.SetSQLText(QStringLiteral("select s.TABLE_OWNER, s.TABLE_NAME, 1 SORT\n"
                                "from all_synonyms s\n"
                                "where s.OWNER = :OWNER\n"
                                "and s.SYNONYM_NAME = :SYNONYM_NAME\n"
                                "union\n"
                                "select s.TABLE_OWNER, s.TABLE_NAME, 2 SORT\n"
                                "from all_synonyms s\n"
                                "where s.OWNER = 'PUBLIC'\n"
                                "and s.SYNONYM_NAME = :SYNONYM_NAME\n"
                                "ORDER BY SORT"));
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
    q.ParamByName(QStringLiteral("SYNONYM_NAME"))->SetAsString(AName);
    q.Open();
    // The owner's own synonym wins; the rows are not trusted to arrive in that order.
    bool found = false;
    qint64 best = 0;
    QString owner, name;
    for (; !q.Eof(); q.Next()) {
        const qint64 sort = q.Fields(2)->AsInteger();
        if (!found || sort < best) {
            found = true;
            best = sort;
            owner = q.Fields(0)->AsString();
            name = q.Fields(1)->AsString();
        }
    }
    if (found) {
        AOwner = owner;
        AName = name;
    }
    return found;
}

bool SplitQualifiedName(const QString &AText, QString &AOwner, QString &ATable, QString &AColumn)
{
    AOwner.clear();
    ATable.clear();
    AColumn = AText;
    bool result = false;
    if (!AText.contains(QLatin1Char('@')) && AText.contains(QLatin1Char('.'))) {
        const qsizetype dot = AText.indexOf(QLatin1Char('.'));
        const QString first = AText.left(dot);
        const QString rest = AText.mid(dot + 1);
        const qsizetype dot2 = rest.indexOf(QLatin1Char('.'));
        if (dot2 >= 0) {
            AOwner = first;
            ATable = rest.left(dot2);
            AColumn = rest.mid(dot2 + 1);
        } else {
            ATable = first;
            AColumn = rest;
        }
        result = true;
    }
    AOwner = StripQuotes(AOwner);
    ATable = StripQuotes(ATable);
    AColumn = StripQuotes(AColumn);
    return result;
}

QString StripQuotes(const QString &AText)
{
    const QString t = AText.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}
