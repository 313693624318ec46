#include "editor/EditorInsight.h"
#include "grids/GridFrame.h"

#include "editor/Editor.h"
#include "editor/EditorTemplate.h"
#include "editor/SqlQuery.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraParams.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "shell/Main.h"
#include "shell/base/ShellServices.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSet>
#include <algorithm>

namespace {

const QString kObjectTypes = QStringLiteral(
    "('TABLE', 'VIEW', 'SYNONYM', 'PACKAGE', 'PROCEDURE', 'FUNCTION', 'SEQUENCE', 'DATABASE LINK')");

bool isWordChar(QChar c)
{
    return c == u'$' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

oda::TOraSession *insightSession()
{
    oda::TOraSession *s = CurrentOraSession();
    return s && s->Connected() ? s : nullptr;
}

void statusMessage(const QString &AText)
{
    if (frmMain)
        frmMain->StatusMessage(AText);
}

// A LIKE pattern that matches names starting with the prefix, its own wildcards taken literally.
QString likePrefix(const QString &APrefix)
{
    QString out;
    for (QChar c : APrefix) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out + u'%';
}

// The schema that code insight looks in: the one chosen in the main window, else the user's own.
QString SelectedSchema(TInsightAnswers &AAnswers)
{
    const TUtilsOracleContext &c = UtilsOracleContext();
    const QString selected = c.SelectedSchemaText ? c.SelectedSchemaText() : QString();
    if (!selected.isEmpty())
        return selected;
    return AAnswers.Value(QStringLiteral("SELECT USER FROM DUAL"), {});
}

// Runs a dictionary query with positional text binds and hands every row to the callback.
template <class F>
void forEachRow(const QString &ASql, const QStringList &AParams, F &&ARow)
{
    oda::TOraSession *s = insightSession();
    if (!s)
        return;
    oda::TOraQuery q;
    q.SetSession(s);
    q.SetSQLText(ASql);
    q.Prepare();
    for (int i = 0; i < AParams.size() && i < q.Params().Count(); ++i)
        q.Params().Items(i)->SetAsString(AParams[i]);
    q.Open();
    while (!q.Eof()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << (q.Fields(i)->IsNull() ? QString() : q.Fields(i)->AsString());
        ARow(row);
        q.Next();
    }
}

} // namespace

// ---- lookups that do not block ----------------------------------------------------------------------

QString TInsightAnswers::Key(const QString &ASql, const QStringList &AParams)
{
    // Binds are plain text; a separator no identifier holds keeps the pairs apart.
    return ASql + QChar(0x1e) + AParams.join(QChar(0x1f));
}

void TInsightAnswers::ForEachRow(const QString &ASql, const QStringList &AParams,
                                 const std::function<void(const QStringList &)> &ARow)
{
    if (FBlocking) {
        forEachRow(ASql, AParams, ARow);
        return;
    }
    const auto it = FAnswers.constFind(Key(ASql, AParams));
    if (it == FAnswers.constEnd()) {
        FPending = std::make_pair(ASql, AParams);
        throw TInsightPending();
    }
    if (it->Error)
        throw *it->Error;
    for (const QStringList &row : it->Rows)
        ARow(row);
}

QString TInsightAnswers::Value(const QString &ASql, const QStringList &AParams)
{
    QString value;
    bool first = true;
    ForEachRow(ASql, AParams, [&](const QStringList &row) {
        if (first && !row.isEmpty())
            value = row[0];
        first = false;
    });
    return value;
}

void TInsightAnswers::Answer(QList<QStringList> ARows)
{
    if (!FPending)
        return;
    FAnswers.insert(Key(FPending->first, FPending->second), TAnswer{std::move(ARows), std::nullopt});
    FPending.reset();
}

void TInsightAnswers::AnswerError(const oda::EOraError &AError)
{
    if (!FPending)
        return;
    FAnswers.insert(Key(FPending->first, FPending->second), TAnswer{{}, AError});
    FPending.reset();
}

TInsightLookup::TInsightLookup(TLogic ALogic, std::function<void()> ADone, QObject *parent)
    : QObject(parent), FLogic(std::move(ALogic)), FDone(std::move(ADone))
{
}

TInsightLookup::~TInsightLookup() = default;

void TInsightLookup::Start()
{
    Step();
}

void TInsightLookup::Cancel()
{
    if (FEnded)
        return;
    if (FQuery && FQuery->Executing()) {
        // Its end still comes through the event loop; the lookup ends there.
        FDone = nullptr;
        FQuery->BreakExec();
        return;
    }
    End(false);
}

void TInsightLookup::End(bool answered)
{
    if (FEnded)
        return;
    FEnded = true;
    if (answered && FDone)
        FDone();
    FDone = nullptr;
    Q_EMIT Finished(answered);
    deleteLater();
}

void TInsightLookup::Step()
{
    if (FEnded)
        return;
    if (!FDone) {
        End(false); // cancelled
        return;
    }
    try {
        FLogic(FAnswers);
    } catch (const TInsightPending &) {
        oda::TOraSession *s = insightSession();
        if (!s) {
            End(false);
            return;
        }
        if (s->ExecutingBackground()) {
            // Another lookup has the session: this one waits its turn instead of breaking it.
            // Only a statement of the user makes a lookup give way.
            connect(s, &oda::TOraSession::ExecutionEnded, this, &TInsightLookup::Step,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            return;
        }
        FQuery = std::make_unique<oda::TOraQuery>();
        FQuery->SetSession(s);
        FQuery->SetNonBlocking(true);
        FQuery->SetBackground(true);
        FQuery->SetFetchAll(true);
        FQuery->SetFetchRows(10000);
        FQuery->SetReadOnly(true);
        FQuery->SetSQLText(FAnswers.PendingSql());
        const QStringList &params = FAnswers.PendingParams();
        for (int i = 0; i < params.size() && i < FQuery->Params().Count(); ++i)
            FQuery->Params().Items(i)->SetAsString(params[i]);
        connect(FQuery.get(), &oda::TOraQuery::AfterExecute, this, &TInsightLookup::QueryEnded);
        try {
            ++FSent;
            FQuery->Open();
        } catch (const oda::EOraError &e) {
            if (s->Executing()) {
                // A statement of the user began meanwhile: nothing is sent behind it.
                statusMessage(QStringLiteral("Session busy"));
                FQuery.reset();
                End(false);
                return;
            }
            // Prepare failed: the logic sees the error as that query's answer.
            FQuery.reset();
            FAnswers.AnswerError(e);
            QMetaObject::invokeMethod(this, &TInsightLookup::Step, Qt::QueuedConnection);
        }
        return;
    } catch (...) {
        // The logic ends as far as it came; nothing may cross the event loop.
    }
    End(true);
}

void TInsightLookup::QueryEnded(bool ok)
{
    if (FEnded || !FQuery)
        return;
    std::unique_ptr<oda::TOraQuery> q = std::move(FQuery);
    QList<QStringList> rows;
    std::optional<oda::EOraError> error;
    if (ok) {
        try {
            q->First();
            while (!q->Eof()) {
                QStringList row;
                for (int i = 0; i < q->FieldCount(); ++i)
                    row << (q->Fields(i)->IsNull() ? QString() : q->Fields(i)->AsString());
                rows << row;
                q->Next();
            }
        } catch (const oda::EOraError &e) {
            error = e;
        }
    } else {
        error = q->LastError() ? *q->LastError() : oda::EOraError(0, QStringLiteral("The lookup failed"));
    }
    try {
        q->Close();
    } catch (const oda::EOraError &) {
    }
    // The query is inside its own signal: it goes when the event loop comes back.
    q.release()->deleteLater();
    if (error && error->ErrorCode() == 1013) {
        // Broken: a statement of the user came first, or the lookup was cancelled.
        End(false);
        return;
    }
    if (error)
        FAnswers.AnswerError(*error);
    else
        FAnswers.Answer(std::move(rows));
    QMetaObject::invokeMethod(this, &TInsightLookup::Step, Qt::QueuedConnection);
}

// ---- the object cache ---------------------------------------------------------------------------

QString StyleMarkOfType(const QString &AObjType)
{
    const QString t = AObjType.toUpper();
    if (t == QLatin1String("TABLE") || t == QLatin1String("VIEW"))
        return QStringLiteral("\\s2\\");
    if (t == QLatin1String("PACKAGE") || t == QLatin1String("PROCEDURE") || t == QLatin1String("FUNCTION"))
        return QStringLiteral("\\s3\\");
    if (t == QLatin1String("SYNONYM"))
        return QStringLiteral("\\s4\\");
    if (t == QLatin1String("SEQUENCE") || t == QLatin1String("EXCEPTION"))
        return QStringLiteral("\\s6\\");
    return QStringLiteral("\\s5\\");
}

QString TAutoCompletionObj::AsFormatedString() const
{
    QString s = QStringLiteral("\\s1\\") + FObjType.toLower() + QStringLiteral("\\t\\") + StyleMarkOfType(FObjType) + FObjName;
    if (!FObjOwner.isEmpty())
        s += QStringLiteral("\\t\\\\s0\\") + FObjOwner;
    return s;
}

QString DictionaryDisplayLine(const QString &AType, const QString &AName, const QString &AThird, bool AHasThird)
{
    // Columns, routines and arguments are all drawn in the one style for members.
    QString s = QStringLiteral("\\s1\\") + AType.toLower() + QStringLiteral("\\t\\\\s5\\") + AName;
    if (AHasThird)
        s += QStringLiteral("\\t\\\\s0\\") + AThird;
    return s;
}

void TAutoCompletionList::Add(const QString &AObjType, const QString &AObjName, const QString &AObjOwner)
{
    if (AObjName.startsWith(u'_'))
        return;
    FItems.emplace_back(AObjType, AObjName.trimmed(), AObjOwner);
}

void TAutoCompletionList::Sort()
{
    std::stable_sort(FItems.begin(), FItems.end(), [](const TAutoCompletionObj &a, const TAutoCompletionObj &b) {
        return a.ObjName().compare(b.ObjName(), Qt::CaseInsensitive) < 0;
    });
}

void TAutoCompletionList::Get(const QString &APrefix, QStringList &AList, QStringList &ADisplay) const
{
    for (const TAutoCompletionObj &o : FItems) {
        if (!o.ObjName().startsWith(APrefix))
            continue;
        AList << o.ObjName();
        ADisplay << o.AsFormatedString();
    }
}

const QStringList &PredefinedExceptionNames()
{
    static const QStringList names{
        QStringLiteral("ACCESS_INTO_NULL"),     QStringLiteral("COLLECTION_IS_NULL"), QStringLiteral("CURSOR_ALREADY_OPEN"),
        QStringLiteral("DUP_VAL_ON_INDEX"),     QStringLiteral("INVALID_CURSOR"),     QStringLiteral("INVALID_NUMBER"),
        QStringLiteral("LOGIN_DENIED"),         QStringLiteral("NO_DATA_FOUND"),      QStringLiteral("NOT_LOGGED_ON"),
        QStringLiteral("OTHERS"),               QStringLiteral("PROGRAM_ERROR"),      QStringLiteral("STORAGE_ERROR"),
        QStringLiteral("SUBSCRIPT_BEYOND_COUNT"), QStringLiteral("SUBSCRIPT_OUTSIDE_LIMIT"),
        QStringLiteral("TIMEOUT_ON_RESOURCE"),  QStringLiteral("TOO_MANY_ROWS"),      QStringLiteral("VALUE_ERROR"),
        QStringLiteral("ZERO_DIVIDE")};
    return names;
}

const QStringList &PlSqlTypeNames()
{
    static const QStringList names{
        QStringLiteral("BINARY_INTEGER"), QStringLiteral("BLOB"),    QStringLiteral("BOOLEAN"), QStringLiteral("CHAR"),
        QStringLiteral("CLOB"),           QStringLiteral("DATE"),    QStringLiteral("DECIMAL"), QStringLiteral("FLOAT"),
        QStringLiteral("INTEGER"),        QStringLiteral("LONG"),    QStringLiteral("NUMBER"),  QStringLiteral("PLS_INTEGER"),
        QStringLiteral("RAW"),            QStringLiteral("REAL"),    QStringLiteral("SMALLINT"), QStringLiteral("VARCHAR"),
        QStringLiteral("VARCHAR2"),       QStringLiteral("TYPE"),    QStringLiteral("ROWTYPE")};
    return names;
}

QString AutoCompletionCacheSql()
{
    // A synonym is listed under its own name (what the user types) with its target's type and
    // owner; the owner's own objects follow, then the routines of package STANDARD.
    const QString types = QStringLiteral("('TABLE', 'VIEW', 'PACKAGE', 'PROCEDURE', 'FUNCTION', 'SEQUENCE', 'SYNONYM', 'TYPE')");
    return QStringLiteral("SELECT DECODE(MIN(a.POSITION), 0, 'FUNCTION', 'PROCEDURE') OBJ_TYPE, a.OBJECT_NAME OBJ_NAME,"
                          " 'SYS' OBJ_OWNER FROM SYS.ALL_ARGUMENTS a"
                          " WHERE a.OWNER = 'SYS' AND a.PACKAGE_NAME = 'STANDARD' AND a.DATA_LEVEL = 0"
                          " GROUP BY a.OBJECT_NAME"
                          " UNION ALL"
                          " SELECT o.OBJECT_TYPE, s.SYNONYM_NAME, o.OWNER FROM ALL_SYNONYMS s, ALL_OBJECTS o"
                          " WHERE s.OWNER IN ('PUBLIC', :OWNER) AND s.DB_LINK IS NULL"
                          " AND o.OWNER = s.TABLE_OWNER AND o.OBJECT_NAME = s.TABLE_NAME"
                          " AND o.OBJECT_TYPE IN ") + types +
           QStringLiteral(" UNION ALL"
                          " SELECT OBJECT_TYPE, OBJECT_NAME, OWNER FROM ALL_OBJECTS"
                          " WHERE OWNER = :OWNER AND OBJECT_TYPE IN ") + types;
}

namespace {

QString connectionKey()
{
    oda::TOraSession *s = insightSession();
    return s ? s->HomeName() + u'\x1f' + s->Server() + u'\x1f' + s->Username() : QString();
}

} // namespace

void TfrmEditorTemplate::CheckAutoCompletionConnection()
{
    // A logon elsewhere (the recovery after a lost connection too) starts an empty cache.
    const QString key = connectionKey();
    if (key != FAutoCompletionConnection) {
        Clear4NewConnection();
        FAutoCompletionConnection = key;
    }
}

bool TfrmEditorTemplate::HasAutoCompletionObj(const QString &AObjOwner)
{
    CheckAutoCompletionConnection();
    return FAutoCompletionLists.contains(AObjOwner);
}

void TfrmEditorTemplate::FillAutoCompletionObj(const QString &AObjOwner)
{
    TInsightAnswers blocking;
    FillAutoCompletionObj(AObjOwner, blocking);
}

void TfrmEditorTemplate::FillAutoCompletionObj(const QString &AObjOwner, TInsightAnswers &AAnswers)
{
    if (HasAutoCompletionObj(AObjOwner))
        return;
    if (!insightSession())
        return;
    TAutoCompletionList list;
    if (AAnswers.Blocking()) {
        // Read straight from the data set: the cache of a large schema is the biggest lookup.
        oda::TOraQuery q;
        q.SetSession(insightSession());
        q.SetFetchRows(10000);
        q.SetSQLText(AutoCompletionCacheSql());
        q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AObjOwner);
        q.Open();
        while (!q.Eof()) {
            list.Add(q.Fields(0)->AsString(), q.Fields(1)->AsString(), q.Fields(2)->AsString());
            q.Next();
        }
        q.Close();
    } else {
        AAnswers.ForEachRow(AutoCompletionCacheSql(), {AObjOwner},
                            [&](const QStringList &row) { list.Add(row.value(0), row.value(1), row.value(2)); });
    }
    for (const QString &n : PredefinedExceptionNames())
        list.Add(QStringLiteral("EXCEPTION"), n, QString());
    for (const QString &n : PlSqlTypeNames())
        list.Add(QStringLiteral("TYPE"), n, QString());
    list.Sort();
    FAutoCompletionLists.insert(AObjOwner, std::move(list));
}

void TfrmEditorTemplate::GetAutoCompletionObj(const QString &AObjOwner, const QString &ObjectName, QStringList &AList,
                                              QStringList &ADisplay)
{
    CheckAutoCompletionConnection();
    auto it = FAutoCompletionLists.constFind(AObjOwner);
    if (it != FAutoCompletionLists.constEnd())
        it->Get(ObjectName, AList, ADisplay);
}

void TfrmEditorTemplate::Clear4NewConnection()
{
    FAutoCompletionLists.clear();
    FAutoCompletionConnection.clear();
}

void TfrmEditorTemplate::AutoCompletePopup1GetAutoCompleteList(QStringList &AList, QStringList &ADisplay)
{
    AList.clear();
    ADisplay.clear();
    TfraEditor *frame = EditorFrame();
    if (!frame || !insightSession())
        return;
    const bool autoOn = ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Editor"),
                                           QStringLiteral("Auto Completion"), false);
    if (!autoOn && !frame->CtrlSpaceDown())
        return;
    try {
        frame->SyntaxMemoAutoComplete(AList, ADisplay, u'.');
    } catch (...) {
        // A failed lookup leaves the lists as far as they were filled.
    }
}

int InsightPatienceMs()
{
    return std::clamp(int(ReadIntegerParFromReg(QStringLiteral("Shared"), QStringLiteral("Editor"),
                                                QStringLiteral("Code Insight Patience"), 1000)),
                      100, 60000);
}

bool TfrmEditorTemplate::AutoCompletePopup1StartAutoCompleteList(
    std::function<void(const QStringList &, const QStringList &)> ADone, std::function<void()> ANone)
{
    TfraEditor *frame = EditorFrame();
    if (!frame || !insightSession())
        return false;
    const bool autoOn = ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Editor"),
                                           QStringLiteral("Auto Completion"), false);
    if (!autoOn && !frame->CtrlSpaceDown())
        return false;
    return frame->StartAutoComplete(std::move(ADone), std::move(ANone));
}

bool TfrmEditorTemplate::AutoCompletePopup1CanShow() const
{
    TfraEditor *frame = EditorFrame();
    if (!frame)
        return false;
    return CompletionAllowedOnLine(frame->SyntaxMemo->text(frame->SyntaxMemo->caretLine()));
}

void TfrmEditorTemplate::AutoCompletePopup1BeforeComplete(QString &AItem) const
{
    TfraEditor *frame = EditorFrame();
    if (!frame)
        return;
    AItem = BeforeCompleteItem(AutoCompletePopup1->prefix(), AItem);
}

// ---- pure routines -------------------------------------------------------------------------------

QString WordBeforeCaret(const QString &ALine, int ACaretColumn)
{
    QString out;
    bool lastWasDelimiter = false;
    for (int i = ACaretColumn - 1; i >= 0; --i) {
        // A caret beyond the line's end reads a blank first.
        const QChar c = i < ALine.size() ? ALine[i] : QChar(u' ');
        if (isWordChar(c)) {
            lastWasDelimiter = false;
        } else if ((c == u'(' || c == u'.') && !lastWasDelimiter) {
            lastWasDelimiter = true;
        } else {
            break;
        }
        out.prepend(c);
    }
    return out;
}

std::array<QString, 3> SplitWordParts(const QString &AWordStr)
{
    std::array<QString, 3> words;
    QString rest = AWordStr;
    for (QString &w : words) {
        const qsizetype dot = rest.indexOf(u'.');
        const qsizetype paren = rest.indexOf(u'(');
        qsizetype cut = dot < 0 ? paren : paren < 0 ? dot : std::min(dot, paren);
        if (cut < 0) {
            w = rest;
            rest.clear();
        } else {
            w = rest.left(cut);
            rest = rest.mid(cut + 1);
        }
    }
    return words;
}

QString StatementAroundLine(const QStringList &ALines, int ACaretLine)
{
    if (ALines.isEmpty())
        return QString();
    const int caret = std::clamp(ACaretLine, 0, int(ALines.size()) - 1);
    auto border = [](const QString &t) {
        return t.isEmpty() || t == QLatin1String("/") || t.endsWith(u';') || t.startsWith(QLatin1String("UNION")) ||
               t.startsWith(QLatin1String("MINUS")) || t.startsWith(QLatin1String("INTERSEC"));
    };
    int first = caret;
    while (first > 0) {
        const QString above = ALines[first - 1].trimmed().toUpper();
        if (border(above) || above.startsWith(QLatin1String("FOR ")) || above.endsWith(QLatin1String("LOOP")))
            break;
        --first;
    }
    int last = caret;
    while (last < ALines.size() - 1) {
        const QString t = ALines[last].trimmed();
        if (border(t) || border(t.toUpper()))
            break;
        ++last;
    }
    QString out;
    for (int i = first; i <= last; ++i) {
        if (ALines[i].trimmed().startsWith(QLatin1String("--")))
            continue;
        out += ALines[i] + u' ';
    }
    return out;
}

QString ResolveAliasIn(const QString &AWord, const QList<TTableName> &ATables)
{
    if (AWord.trimmed().isEmpty())
        return AWord;
    const qsizetype dot = AWord.indexOf(u'.');
    QString head = dot < 0 ? AWord : AWord.left(dot);
    const QString tail = dot < 0 ? QString() : AWord.mid(dot);
    for (const TTableName &t : ATables) {
        if (!t.Alias.isEmpty() && t.Alias.toUpper() == head.toUpper()) {
            head = t.Name.toUpper();
            break;
        }
    }
    return head + tail;
}

QString CompletionWordPart(const QString &AWord)
{
    // Text before an inner "(" belongs to an enclosing call; the dotted name after it is kept
    // whole so that an owner written before the object stays part of it.
    const qsizetype paren = AWord.left(AWord.size() - 1).lastIndexOf(u'(');
    return paren < 0 ? AWord : AWord.mid(paren + 1);
}

bool CompletionAllowedOnLine(const QString &ALine)
{
    return !ALine.trimmed().startsWith(QLatin1String("--"));
}

QString BeforeCompleteItem(const QString &ATyped, const QString &AItem)
{
    const QString typed = ATyped.toUpper();
    const QString item = AItem.toUpper();
    // A quoted item is compared without its opening quote: the user types the name.
    if (item.startsWith(typed) || (item.startsWith(u'"') && item.mid(1).startsWith(typed)))
        return AItem;
    return typed;
}

bool IsDbLinkName(const QString &ALink)
{
    if (ALink.isEmpty() || ALink.size() > 128)
        return false;
    for (const QString &part : ALink.split(u'.')) {
        if (part.isEmpty() || !part[0].isLetter())
            return false;
        for (QChar c : part)
            if (!(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'))
                return false;
    }
    return true;
}

QString OracleHelpWords(const QString &ASelText)
{
    const QString text = ASelText.toUpper().left(80);
    QString out;
    for (QChar c : text) {
        if (c.unicode() >= 33 && c.unicode() <= 127)
            out += c;
        else if (!out.isEmpty() && !out.endsWith(u'+'))
            out += u'+';
    }
    return out;
}

QUrl OracleHelpUrl(const QString &AWords, bool AOra10, bool AOra92)
{
    QString path;
    if (AOra10)
        path = QStringLiteral("/pls/db10g/db10g.drilldown");
    else if (AOra92)
        path = QStringLiteral("/pls/db92/db92.drilldown");
    else
        path = QStringLiteral("/pls/db901/db901.drilldown");
    // Each word is percent-encoded; the "+" between words stays the separator of the search.
    QByteArray word;
    const QStringList parts = AWords.split(u'+', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            word += '+';
        word += QUrl::toPercentEncoding(parts[i]);
    }
    const QByteArray address = QByteArrayLiteral("https://docs.oracle.com") + path.toLatin1() +
                               QByteArrayLiteral("?remark=&word=") + word +
                               QByteArrayLiteral("&book=&preference=&method=LIKE&expand_all=1&wildcards=0");
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

bool InsightSessionBusy()
{
    oda::TOraSession *s = CurrentOraSession();
    if (s && s->ExecutingForeground())
        return true;
    if (oda::TOraQuery *q = UtilsOracleContext().qyTemp; q && q->Active())
        return true;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *e = qobject_cast<TfraEditor *>(w); e && e->ScriptRunning())
                return true;
    }
    return false;
}

// ---- the editor frame's code insight --------------------------------------------------------------

void TfraEditor::SplitWords(const QString &WordStr, std::array<QString, 3> &Words)
{
    Words = SplitWordParts(WordStr);
}

QString TfraEditor::GetWordBeforeCaret() const
{
    return WordBeforeCaret(Lines().value(SyntaxMemo->caretLine()), SyntaxMemo->caretColumn());
}

QString TfraEditor::GetCurrentStatementText() const
{
    return StatementAroundLine(Lines(), SyntaxMemo->caretLine());
}

int TfraEditor::GetStatementTables(const QString &AText, QList<TTableName> &ATables) const
{
    ATables.clear();
    try {
        ParseFromClauseTables(AText, ATables);
    } catch (const std::exception &) {
        // More than the list holds: the first ones are kept.
    }
    while (ATables.size() > MaxFromClauseTables)
        ATables.removeLast();
    return int(ATables.size());
}

void TfraEditor::ResolveTableAlias(QString &AWord)
{
    const QString statement = GetCurrentStatementText();
    if (GetStatementTables(statement, FTablesInfo) == 0)
        GetStatementTables(statement, FTablesInfo);
    AWord = ResolveAliasIn(AWord, FTablesInfo);
}

void TfraEditor::InterpretWord(const QString &AWordStr, TOracleObjectDesc &AObjectDesc)
{
    TInsightAnswers blocking;
    InterpretWord(AWordStr, AObjectDesc, blocking);
}

void TfraEditor::InterpretWord(const QString &AWordStr, TOracleObjectDesc &AObjectDesc, TInsightAnswers &AAnswers)
{
    AObjectDesc = TOracleObjectDesc();
    QString text = AWordStr;
    QString linkSuffix;
    const qsizetype at = text.indexOf(u'@');
    if (at >= 0) {
        AObjectDesc.DbLink = text.mid(at + 1);
        text = text.left(at);
    }
    std::array<QString, 3> words;
    SplitWords(text, words);
    for (QString &w : words) {
        if (w.startsWith(u'"'))
            w = w.mid(1, w.size() - 2);
        else
            w = w.toUpper();
    }
    const bool trailing = text.endsWith(u'.') || text.endsWith(u'(');
    if (!AObjectDesc.DbLink.isEmpty())
        linkSuffix = u'@' + AObjectDesc.DbLink;
    AObjectDesc.FullObjectName = (trailing ? text.left(text.size() - 1) : text) + linkSuffix;
    AObjectDesc.ObjectIsComplete = trailing;
    // The link is written into the statements: only a plain link name is looked up.
    if (!AObjectDesc.DbLink.isEmpty() && !IsDbLinkName(AObjectDesc.DbLink))
        return;
    if (!insightSession())
        return;
    try {
        if (!AObjectDesc.DbLink.isEmpty()) {
            const QString current = UtilsOracleContext().CurrentSchema ? UtilsOracleContext().CurrentSchema() : QString();
            AObjectDesc.ObjectOwner = AAnswers.Value(
                QStringLiteral("SELECT USERNAME FROM SYS.ALL_DB_LINKS WHERE DB_LINK = :1 AND OWNER IN (:2, 'PUBLIC')"
                               " ORDER BY DECODE(OWNER, 'PUBLIC', 2, 1)"),
                QStringList{AObjectDesc.DbLink.toUpper(), current});
        }
        if (!IsPlainIdentifier(words[0]))
            return;
        int next = 0;
        if (AAnswers.Value(QStringLiteral("SELECT Count(*) FROM ALL_USERS") + linkSuffix +
                                  QStringLiteral(" WHERE USERNAME = :1"),
                              {words[0]}) == QLatin1String("1")) {
            AObjectDesc.ObjectOwner = words[0];
            next = 1;
        } else if (AObjectDesc.ObjectOwner.isEmpty()) {
            AObjectDesc.ObjectOwner = SelectedSchema(AAnswers);
        }
        AObjectDesc.ObjectName = words[size_t(next)];
        if (AObjectDesc.ObjectName.isEmpty())
            AObjectDesc.ObjectIsComplete = false;
        AObjectDesc.SubObjectName = next + 1 < 3 ? words[size_t(next + 1)] : QString();
        if (!AObjectDesc.ObjectName.isEmpty()) {
            const QString typeSql = QStringLiteral("SELECT OBJECT_TYPE FROM ALL_OBJECTS") + linkSuffix +
                                    QStringLiteral("  WHERE OWNER = :1 AND OBJECT_NAME = :2 AND OBJECT_TYPE IN ") + kObjectTypes;
            auto lookupType = [&] {
                AObjectDesc.ObjectType =
                    AAnswers.Value(typeSql, {AObjectDesc.ObjectOwner, AObjectDesc.ObjectName});
            };
            auto takeTarget = [&](const QString &target) {
                const qsizetype dot = target.indexOf(u'.');
                AObjectDesc.ObjectOwner = target.left(dot);
                AObjectDesc.ObjectName = target.mid(dot + 1);
                lookupType();
            };
            lookupType();
            if (AObjectDesc.ObjectType == QLatin1String("SYNONYM")) {
                const QString target = AAnswers.Value(
                    QStringLiteral("SELECT TABLE_OWNER || '.' || TABLE_NAME FROM ALL_SYNONYMS") + linkSuffix +
                        QStringLiteral("  WHERE OWNER = :1 AND SYNONYM_NAME = :2 AND DB_LINK IS NULL"),
                    {AObjectDesc.ObjectOwner, AObjectDesc.ObjectName});
                if (!target.isEmpty())
                    takeTarget(target);
            }
            if (AObjectDesc.ObjectType.isEmpty()) {
                const QString target = AAnswers.Value(
                    QStringLiteral("SELECT TABLE_OWNER || '.' || TABLE_NAME FROM ALL_SYNONYMS ") + linkSuffix +
                        QStringLiteral(" WHERE OWNER = 'PUBLIC' AND SYNONYM_NAME = :1 AND DB_LINK IS NULL"),
                    {AObjectDesc.ObjectName});
                if (!target.isEmpty())
                    takeTarget(target);
            }
            if (AObjectDesc.ObjectType.isEmpty()) {
                const QString type = AAnswers.Value(
                    QStringLiteral("select decode( min(position), null, null, 0, 'FUNCTION', 'PROCEDURE') OBJECT_TYPE"
                                   "  from sys.ALL_ARGUMENTS") + linkSuffix +
                        QStringLiteral(" a  where a.OWNER = 'SYS' AND a.PACKAGE_NAME = 'STANDARD'  AND a.DATA_LEVEL = 0 "
                                       " AND OBJECT_NAME = :1"),
                    {AObjectDesc.ObjectName});
                if (!type.isEmpty()) {
                    AObjectDesc.ObjectType = type;
                    AObjectDesc.ObjectOwner = QStringLiteral("SYS");
                    AObjectDesc.SubObjectName = AObjectDesc.ObjectName;
                    AObjectDesc.ObjectName = QStringLiteral("STANDARD");
                }
            }
        }
    } catch (const oda::EOraError &) {
        // The description stays as far as it was filled.
    }
    AObjectDesc.ObjectIsComplete =
        AObjectDesc.ObjectIsComplete || (!AObjectDesc.ObjectType.isEmpty() && text.contains(u'.'));
}

void TfraEditor::GetDeclaredRoutines(QStringList &AList, QStringList &ADisplay) const
{
    AList.clear();
    ADisplay.clear();
    for (const TSyntaxMemo::SyntaxRange &r : SyntaxMemo->syntaxRanges()) {
        if (r.rule != QLatin1String("function start"))
            continue;
        AList << r.name;
        ADisplay << QStringLiteral("\\s1\\") + r.firstToken.toLower() + QStringLiteral("\\t\\\\s3\\") + r.name;
    }
}

TfraEditor::TCompletionInput TfraEditor::CompletionInput()
{
    TCompletionInput in;
    const int caretPos = SyntaxMemo->charFromPos(SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    in.Left = caretPos > 0 ? SyntaxMemo->textRange(caretPos - 1, 1).at(0) : QChar();
    in.Word = CompletionWordPart(GetWordBeforeCaret()).trimmed().toUpper();
    in.Resolved = in.Word;
    if (in.Left != u'%' && in.Left != u'@')
        ResolveTableAlias(in.Resolved);
    return in;
}

bool TfraEditor::CompleteWithoutServer(const TCompletionInput &AIn, QStringList &AList, QStringList &ADisplay)
{
    if (AIn.Left == u'%') {
        ADisplay << QStringLiteral("\\s1\\type\\t\\\\s2\\%TYPE") << QStringLiteral("\\s1\\type\\t\\\\s2\\%ROWTYPE");
        AList << QStringLiteral("%TYPE") << QStringLiteral("%ROWTYPE");
        return true;
    }
    if (!InsightSessionBusy())
        return false;
    // Nothing is sent while the session runs a statement: a plain name is answered from the
    // cache of the selected schema when it is filled, anything else waits.
    const QString schema = UtilsOracleContext().SelectedSchemaText ? UtilsOracleContext().SelectedSchemaText() : QString();
    if (AIn.Left != u'@' && !AIn.Word.contains(u'.') && !AIn.Word.contains(u'(') && !schema.isEmpty() &&
        frmEditorTemplate && frmEditorTemplate->HasAutoCompletionObj(schema)) {
        frmEditorTemplate->GetAutoCompletionObj(schema, AIn.Word, AList, ADisplay);
    }
    if (AList.isEmpty())
        statusMessage(QStringLiteral("Session busy"));
    return true;
}

void TfraEditor::SyntaxMemoAutoComplete(QStringList &AList, QStringList &ADisplay, QChar AKey)
{
    Q_UNUSED(AKey);
    AList.clear();
    ADisplay.clear();
    if (!insightSession())
        return;
    FCtrlSpaceDown = true;
    struct TReset
    {
        bool &flag;
        ~TReset() { flag = false; }
    } reset{FCtrlSpaceDown};
    const TCompletionInput in = CompletionInput();
    if (CompleteWithoutServer(in, AList, ADisplay))
        return;
    TWaitCursor cursor;
    TInsightAnswers blocking;
    AutoCompleteLists(in.Left, in.Resolved, blocking, AList, ADisplay);
}

bool TfraEditor::StartAutoComplete(std::function<void(const QStringList &, const QStringList &)> ADone,
                                   std::function<void()> ANone)
{
    if (!insightSession())
        return false;
    const TCompletionInput in = CompletionInput();
    if (FCompletionLookup)
        FCompletionLookup->Cancel();
    {
        QStringList list, display;
        if (CompleteWithoutServer(in, list, display)) {
            if (list.isEmpty())
                return false;
            ADone(list, display);
            return true;
        }
    }
    struct TLists
    {
        QStringList List, Display;
    };
    auto lists = std::make_shared<TLists>();
    QPointer<TfraEditor> self(this);
    auto *lookup = new TInsightLookup(
        [self, in, lists](TInsightAnswers &answers) {
            // Each run starts afresh: the answers it had are still there.
            lists->List.clear();
            lists->Display.clear();
            if (self)
                self->AutoCompleteLists(in.Left, in.Resolved, answers, lists->List, lists->Display);
        },
        [lists, ADone] { ADone(lists->List, lists->Display); }, this);
    if (ANone)
        connect(lookup, &TInsightLookup::Finished, this, [ANone](bool answered) {
            if (!answered)
                ANone();
        });
    FCompletionLookup = lookup;
    lookup->Start();
    return true;
}

void TfraEditor::AutoCompleteLists(QChar ALeft, const QString &AWord, TInsightAnswers &AAnswers, QStringList &AList,
                                   QStringList &ADisplay)
{
    if (ALeft == u'@') {
        // The union is sorted as a whole (the embedded engine sorted only its last branch).
        AAnswers.ForEachRow(QStringLiteral("SELECT * FROM ("
                                  "SELECT 'database link' KIND, DB_LINK, decode(username, null, null, USERNAME || '@') || HOST"
                                  " CONNECTION FROM USER_DB_LINKS"
                                  " UNION"
                                  " SELECT 'public db link', DB_LINK, decode(username, null, null, USERNAME || '@') || HOST"
                                  " CONNECTION FROM ALL_DB_LINKS WHERE OWNER = 'PUBLIC'"
                                  ") order by 2"),
                   {}, [&](const QStringList &row) {
                       ADisplay << QStringLiteral("\\s1\\") + row[0] + QStringLiteral("\\t\\\\s2\\") + row[1] +
                                       QStringLiteral("\\t\\\\s0\\") + row[2];
                       // A dotted link name is written part by part.
                       QStringList parts = row[1].split(u'.');
                       for (QString &p : parts)
                           p = QuoteIdentifier(p);
                       AList << parts.join(u'.');
                   });
        return;
    }
    TOracleObjectDesc desc;
    InterpretWord(AWord, desc, AAnswers);
    auto addRows = [&](const QString &sql, const QStringList &params) {
        AAnswers.ForEachRow(sql, params, [&](const QStringList &row) {
            ADisplay << DictionaryDisplayLine(row[0], row[1], row.value(2), row.size() > 2);
            AList << QuoteIdentifier(row[1]);
        });
    };
    const QString &type = desc.ObjectType;
    const QString prefix = likePrefix(desc.SubObjectName);
    if ((type == QLatin1String("TABLE") && desc.ObjectIsComplete) || type == QLatin1String("VIEW")) {
        addRows(QStringLiteral("SELECT 'column', COLUMN_NAME,"
                               " DECODE(NULLABLE, 'N', '* ', '   ') || DATA_TYPE, COLUMN_ID"
                               " FROM ALL_TAB_COLUMNS WHERE OWNER = :1 AND TABLE_NAME = :2"
                               " AND COLUMN_NAME LIKE :3 ESCAPE '\\' ORDER BY COLUMN_NAME"),
                {desc.ObjectOwner, desc.ObjectName, prefix});
    } else if (type == QLatin1String("PACKAGE") && desc.ObjectIsComplete) {
        // A routine with a result row (position 0) is a function.
        addRows(QStringLiteral("SELECT DECODE(MIN(POSITION), 0, 'function', 'procedure') T, OBJECT_NAME"
                               " FROM ALL_ARGUMENTS WHERE OWNER = :1 AND PACKAGE_NAME = :2"
                               " AND OBJECT_NAME LIKE :3 ESCAPE '\\' GROUP BY OBJECT_NAME ORDER BY 1, 2"),
                {desc.ObjectOwner, desc.ObjectName, prefix});
    } else if ((type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION")) && desc.ObjectIsComplete) {
        addRows(QStringLiteral("SELECT DISTINCT 'argument', ARGUMENT_NAME, DATA_TYPE, POSITION FROM ALL_ARGUMENTS"
                               " WHERE OWNER = :1 AND OBJECT_NAME = :2 AND PACKAGE_NAME IS NULL"
                               " AND ARGUMENT_NAME IS NOT NULL AND DATA_LEVEL = 0 ORDER BY 2"),
                {desc.ObjectOwner, desc.ObjectName});
    } else if (!desc.ObjectOwner.isEmpty() && type.isEmpty() && AWord.contains(u'.') &&
               QString(AWord.left(AWord.indexOf(u'.'))).remove(u'"').compare(desc.ObjectOwner, Qt::CaseInsensitive) == 0) {
        // "OWNER." lists that schema's own objects, each once: not the cache of names a bare word
        // can mean (STANDARD's routines, synonyms, exceptions).
        TAutoCompletionList objects;
        QSet<QString> seen;
        AAnswers.ForEachRow(QStringLiteral("SELECT OBJECT_TYPE, OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = :1"
                                           " AND OBJECT_TYPE IN ('TABLE', 'VIEW', 'PACKAGE', 'PROCEDURE', 'FUNCTION',"
                                           " 'SEQUENCE', 'SYNONYM', 'TYPE') AND OBJECT_NAME LIKE :2 ESCAPE '\\'"),
                            {desc.ObjectOwner, prefix}, [&](const QStringList &row) {
                                if (!seen.contains(row.value(1))) {
                                    seen.insert(row.value(1));
                                    objects.Add(row.value(0), row.value(1), desc.ObjectOwner);
                                }
                            });
        objects.Sort();
        for (int i = 0; i < objects.Count(); ++i) {
            AList << QuoteIdentifier(objects.At(i).ObjName());
            ADisplay << objects.At(i).AsFormatedString();
        }
    } else if (!desc.ObjectOwner.isEmpty() && frmEditorTemplate) {
        frmEditorTemplate->FillAutoCompletionObj(desc.ObjectOwner, AAnswers);
        frmEditorTemplate->GetAutoCompletionObj(desc.ObjectOwner, desc.ObjectName, AList, ADisplay);
    } else if (desc.ObjectOwner.isEmpty()) {
        GetDeclaredRoutines(AList, ADisplay);
    }
}

void TfraEditor::SyntaxMemoGetTokenHint(const TSyntaxMemo::Token &AToken, QString &HintText)
{
    HintText.clear();
    const QString token = TokenHintName(AToken);
    if (token.isEmpty())
        return;
    if (InsightSessionBusy()) {
        statusMessage(QStringLiteral("Session busy"));
        return;
    }
    TInsightAnswers blocking;
    try {
        TokenHintText(token, blocking, HintText);
    } catch (const std::exception &e) {
        HintText = QString::fromUtf8(e.what());
    }
}

QString TfraEditor::TokenHintName(const TSyntaxMemo::Token &AToken) const
{
    if (!insightSession() || !SyntaxMemo->lexer())
        return QString();
    static const QStringList rules{QStringLiteral("Any name"), QStringLiteral("Default Oracle Packages"),
                                   QStringLiteral("Public Package Procedure"), QStringLiteral("SQL Functions")};
    if (!rules.contains(AToken.rule))
        return QString();
    QString token = AToken.text.toUpper();
    if (token.size() > 255)
        return QString();
    if (AToken.rule == QLatin1String("Public Package Procedure") && token.contains(u'.'))
        token = token.left(token.indexOf(u'.'));
    return token;
}

bool TfraEditor::StartTokenHint(const TSyntaxMemo::Token &AToken, std::function<void(const QString &)> ADone)
{
    const QString token = TokenHintName(AToken);
    if (token.isEmpty())
        return false;
    if (InsightSessionBusy()) {
        statusMessage(QStringLiteral("Session busy"));
        return false;
    }
    if (FHintLookup)
        FHintLookup->Cancel();
    auto hint = std::make_shared<QString>();
    QPointer<TfraEditor> self(this);
    auto *lookup = new TInsightLookup(
        [self, token, hint](TInsightAnswers &answers) {
            hint->clear();
            if (self)
                self->TokenHintText(token, answers, *hint);
        },
        [hint, ADone] {
            if (!hint->isEmpty())
                ADone(*hint);
        },
        this);
    FHintLookup = lookup;
    lookup->Start();
    return true;
}

void TfraEditor::TokenHintText(const QString &AToken, TInsightAnswers &AAnswers, QString &HintText)
{
    HintText.clear();
    try {
        QStringList first;
        AAnswers.ForEachRow(QStringLiteral("SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, null PACKAGE_NAME,"
                                  " DECODE(OWNER, 'PUBLIC', '2', '1') SORT1,"
                                  " DECODE(OBJECT_TYPE, 'SYNONYM', '2', '1') SORT2"
                                  " FROM sys.ALL_OBJECTS"
                                  " WHERE OWNER IN ('PUBLIC', :1)"
                                  " AND OBJECT_NAME = :2"
                                  " AND SUBOBJECT_NAME IS NULL"
                                  " AND NOT (OBJECT_TYPE LIKE '%BODY')"
                                  " union"
                                  " select 'SYS' OWNER, a.OBJECT_NAME,"
                                  " decode( min(position), null, null, 0, 'FUNCTION', 'PROCEDURE') OBJECT_TYPE,"
                                  " 'STANDARD' PACKAGE_NAME,"
                                  " '3' SORT1, '11' SORT2"
                                  " from sys.ALL_ARGUMENTS a"
                                  " where a.OWNER = 'SYS'"
                                  " AND a.PACKAGE_NAME = 'STANDARD'"
                                  " AND A.OBJECT_NAME = :3"
                                  " AND a.DATA_LEVEL = 0"
                                  " group by a.OBJECT_NAME"
                                  " ORDER BY 5, 6"),
                   {SelectedSchema(AAnswers), AToken, AToken}, [&](const QStringList &row) {
                       if (first.isEmpty())
                           first = row;
                   });
        if (first.isEmpty())
            return;
        QString owner = first[0], name = first[1], type = first[2];
        const QString package = first[3];
        auto prefix = [](const QString &o) { return frmMain ? frmMain->SchemaPrefix(o) : o + u'.'; };
        if (owner == QLatin1String("PUBLIC") && type == QLatin1String("SYNONYM"))
            HintText = QStringLiteral("PUBLIC SYNONYM ") + name;
        else
            HintText = type + u' ' + prefix(owner) + (package.isEmpty() ? QString() : package + u'.') + name;
        if (type == QLatin1String("SYNONYM")) {
            QStringList target;
            AAnswers.ForEachRow(QStringLiteral("select o.OWNER, o.OBJECT_NAME, o.OBJECT_TYPE"
                                      " from all_synonyms s, all_objects o"
                                      " where s.OWNER = :1"
                                      " and s.SYNONYM_NAME = :2"
                                      " and o.OWNER = s.TABLE_OWNER"
                                      " and o.OBJECT_NAME = s.TABLE_NAME"
                                      " and s.DB_LINK IS NULL"
                                      " and NOT (o.OBJECT_TYPE LIKE '%BODY')"),
                       {owner, name}, [&](const QStringList &row) {
                           if (target.isEmpty())
                               target = row;
                       });
            if (!target.isEmpty()) {
                HintText += QStringLiteral(" FOR ") + target[2] + u' ' + prefix(target[0]) + target[1];
                owner = target[0];
                name = target[1];
                type = target[2];
            }
        }
        if (type == QLatin1String("TABLE") || type == QLatin1String("VIEW")) {
            AAnswers.ForEachRow(QStringLiteral("select COMMENTS FROM ALL_TAB_COMMENTS where OWNER = :1 and TABLE_NAME = :2"),
                       {owner, name}, [&](const QStringList &row) {
                           if (!row[0].isEmpty())
                               HintText += QStringLiteral("\r\n/* ") + row[0] + QStringLiteral(" */");
                       });
        } else if (type == QLatin1String("PACKAGE") || type == QLatin1String("PROCEDURE") ||
                   type == QLatin1String("FUNCTION") || type == QLatin1String("TRIGGER")) {
            AAnswers.ForEachRow(QStringLiteral("select trim(TEXT) TEXT FROM ALL_SOURCE where OWNER = :1 and NAME = :2"
                                      " and TYPE = :3 and LINE < 50 and LTRIM(TEXT) LIKE '--%' ORDER BY LINE"),
                       {owner, name, type},
                       [&](const QStringList &row) { HintText += QStringLiteral("\r\n") + row[0].trimmed(); });
        }
    } catch (const oda::EOraError &e) {
        HintText = e.Message();
    }
}

namespace {
template <class F>
void describeStep(F &&AStep)
{
    try {
        AStep();
    } catch (const EAbort &) {
    } catch (const oda::EOraError &e) {
        if (frmMain)
            frmMain->ShowExceptionDialog(e.Message(), TShellServices::MsgError);
    } catch (const std::exception &e) {
        if (frmMain)
            frmMain->ShowExceptionDialog(QString::fromUtf8(e.what()), TShellServices::MsgError);
    }
}
} // namespace

void TfraEditor::actDescribeExecute()
{
    if (!CanExecute())
        return;
    QString name;
    bool ready = false;
    describeStep([&] {
        if (!SyntaxMemo->hasSelectedText())
            SelectWordAtCaretPos();
        CreateSqlQueryFrame();
        EnsureConnected();
        name = SelText().trimmed();
        if (name.isEmpty())
            throw EErrorMessage(QStringLiteral("No object name selected"));
        if (InsightSessionBusy())
            throw EErrorMessage(QStringLiteral("Session busy"));
        ready = true;
    });
    if (!ready)
        return;
    // The name is interpreted without blocking; the result frame shows it when the answers are in.
    auto desc = std::make_shared<TOracleObjectDesc>();
    QPointer<TfraEditor> self(this);
    auto *lookup = new TInsightLookup(
        [self, name, desc](TInsightAnswers &answers) {
            if (self)
                self->InterpretWord(name, *desc, answers);
        },
        [name, desc] {
            describeStep([&] {
                if (desc->ObjectType.isEmpty()) {
                    QString msg = QStringLiteral("Object ") + name + QStringLiteral(" is unknown in schema ") +
                                  desc->ObjectOwner + QStringLiteral(".");
                    const QString current = frmMain ? frmMain->CurrentSchema() : QString();
                    if (desc->ObjectOwner != current)
                        msg += QStringLiteral("\r\nBe sure both schema prefix and object name are selected");
                    throw EErrorMessage(msg);
                }
                if (!frmSqlQuery)
                    throw EErrorMessage(QStringLiteral("The result frame is not available."));
                frmSqlQuery->ShowToDescribe(*desc);
            });
        },
        this);
    lookup->Start();
}

void TfraEditor::actOracleHelpExecute()
{
    const QString words = OracleHelpWords(SelText());
    if (words.isEmpty())
        return;
    ShellServices().OpenUrl(OracleHelpUrl(words, IsOra10(), IsOra92()));
}

bool TfraEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SyntaxMemo && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        FCtrlSpaceDown = ke->key() == Qt::Key_Space && (mods & Qt::ControlModifier);
        TfrmEditorTemplate *t = frmEditorTemplate;
        if (FCtrlSpaceDown) {
            AttachTemplateComponents();
            if (t && mods == (Qt::ControlModifier | Qt::ShiftModifier))
                t->ParamCompletion1->execute();
            else if (t && mods == Qt::ControlModifier)
                t->AutoCompletePopup1->execute();
            FCtrlSpaceDown = false;
            return true; // Ctrl+Space writes no blank
        }
        if (ke->key() == Qt::Key_J && mods == Qt::ControlModifier && t) {
            AttachTemplateComponents();
            t->TemplatePopup1->execute();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
