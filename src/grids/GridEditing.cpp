#include "grids/GridEditing.h"

#include "connect/UtilsOracle.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraParams.h"
#include "platform/oda/OraSession.h"

#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

bool IsSingleDefaultExpression(const QString &ADefault)
{
    // Outside literals and quoted names: no statement end and no comment that could hide the rest.
    QChar quote;
    for (int i = 0; i < ADefault.size(); ++i) {
        const QChar c = ADefault.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char(';'))
            return false;
        else if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && i + 1 < ADefault.size() &&
                 ADefault.at(i + 1) == (c == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*')))
            return false;
    }
    return quote.isNull();
}

namespace {

QString plainUser()
{
    oda::TOraSession *s = CurrentOraSession();
    QString u = s ? s->Username() : QString();
    if (u.size() >= 2 && u.startsWith(QLatin1Char('"')) && u.endsWith(QLatin1Char('"')))
        return u.mid(1, u.size() - 2);
    return u.toUpper();
}

void runOnConnection(oda::TOraSession *s, const QString &sql)
{
    s->CheckIdle(); // a background statement gives way; a running one refuses
    auto st = s->Connection()->createStatement();
    st->prepare(sql);
    std::vector<oda::BindParam> none;
    st->execute(none);
}

} // namespace

void ApplyColumnDefaults(oda::TOraDataSet &ADataSet, const QString &AOwner, const QString &ATable,
                         const std::function<void(const QString &, const QString &)> &AOnFailure)
{
    oda::TOraQuery q;
    q.SetSession(CurrentOraSession());
    q.SetReadOnly(true);
    q.SetSQL({QStringLiteral("SELECT  COLUMN_NAME, DATA_DEFAULT, DATA_TYPE,"), QStringLiteral("&Oracle12c"),
              QStringLiteral("FROM SYS.ALL_TAB_COLUMNS"), QStringLiteral("WHERE OWNER = :OWNER"),
              QStringLiteral("AND TABLE_NAME = :TABLE_NAME")});
    q.MacroByName(QStringLiteral("Oracle12c"))
        ->SetValue(IsOra12() ? QStringLiteral("IDENTITY_COLUMN") : QStringLiteral("'NO' IDENTITY_COLUMN"));
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(ATable);
    q.Open();
    struct TRow { QString column, def, type; bool identity; };
    std::vector<TRow> rows;
    for (; !q.Eof(); q.Next()) {
        if (q.Fields(1)->IsNull())
            continue;
        rows.push_back({q.Fields(0)->AsString(), q.Fields(1)->AsString().trimmed(), q.Fields(2)->AsString(),
                        q.Fields(3)->AsString() == QLatin1String("YES")});
    }
    q.Close();
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    for (const TRow &r : rows) {
        if (r.def.isEmpty() || r.def.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            continue;
        oda::TOraField *f = ADataSet.FindField(r.column);
        // An identity column numbers the row on the server; asking its sequence here would use a value up.
        if (!f || f->ReadOnly() || (f->Tag() & 0x10) || r.identity)
            continue;
        try {
            if (!IsSingleDefaultExpression(r.def))
                throw std::runtime_error("the default is not a single expression");
            const QString select = QStringLiteral("SELECT ") + r.def + QStringLiteral(" FROM DUAL");
            if (r.type == QLatin1String("DATE") || r.type.startsWith(QLatin1String("TIMESTAMP"))) {
                f->SetValue(SelectSingleValueAsVariant(select));
            } else if (r.type == QLatin1String("NUMBER") && number.match(r.def).hasMatch()) {
                f->SetValue(f->ParseText(r.def));
            } else if ((r.type.contains(QLatin1String("CHAR"))) && r.def.compare(QLatin1String("USER"), Qt::CaseInsensitive) == 0) {
                f->SetValue(plainUser());
            } else {
                // Everything else, text, RAW and intervals included, is what the server makes of it.
                f->SetValue(SelectSingleValueAsVariant(select));
            }
        } catch (const oda::EOraError &e) {
            if (AOnFailure)
                AOnFailure(r.column, e.Message());
        } catch (const std::exception &e) {
            if (AOnFailure)
                AOnFailure(r.column, QString::fromUtf8(e.what()));
        }
    }
}

void TGridContentsQuery::Write(const std::function<void()> &AWrite)
{
    oda::TOraSession *s = Session();
    const bool autoCommit = AutoCommit();
    // Asked also without AutoCommit: a failed row must not leave a transaction open that the
    // session did not have before.
    const bool otherWork = SessionInTransaction ? SessionInTransaction() : IsInTransaction();
    SetAutoCommit(false);
    struct TRestore {
        TGridContentsQuery *q;
        bool on;
        ~TRestore() { q->SetAutoCommit(on); }
    } restore{this, autoCommit};
    const bool savepoint = s && s->Connection();
    if (savepoint)
        runOnConnection(s, QStringLiteral("SAVEPOINT VORN_GRID_ROW"));
    try {
        AWrite();
        if (autoCommit && !otherWork)
            s->Connection()->commit();
    } catch (...) {
        // Only this row's statements go; other work of the session stays. Without other work the
        // whole transaction goes: rolling back to the savepoint would leave it open, and every
        // later row would then count it as other work and stay uncommitted.
        if (savepoint && s->Connection()) {
            try {
                if (otherWork)
                    runOnConnection(s, QStringLiteral("ROLLBACK TO SAVEPOINT VORN_GRID_ROW"));
                else
                    s->Connection()->rollback();
            } catch (...) {
            }
        }
        throw;
    }
    if (autoCommit && otherWork && OnNotCommitted)
        OnNotCommitted(QStringLiteral("The change was not committed: the session holds other uncommitted changes"));
}

void TGridContentsQuery::InternalPost(bool inserting)
{
    Write([&] { TSmartQuery::InternalPost(inserting); });
}

void TGridContentsQuery::InternalDelete()
{
    Write([&] { TSmartQuery::InternalDelete(); });
}

qint64 MaxLobFileBytes()
{
    const int mb = ReadIntegerParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"),
                                         QStringLiteral("Max LOB File MB"), 256);
    return qint64(std::max(1, mb)) * 1024 * 1024;
}

bool IsTextLobField(const oda::TOraField &AField)
{
    using oda::TFieldType;
    switch (AField.DataType()) {
    case TFieldType::Memo: case TFieldType::WideMemo: case TFieldType::OraClob: case TFieldType::Xml:
        return true;
    default:
        return false;
    }
}

namespace {
void ensureEditing(oda::TOraDataSet &ADataSet)
{
    if (ADataSet.State() != oda::TDataSetState::Edit && ADataSet.State() != oda::TDataSetState::Insert)
        ADataSet.Edit();
}
} // namespace

void LoadLobFromFile(oda::TOraField &AField, const QString &AFileName, qint64 AMaxBytes)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EErrorMessage(QStringLiteral("Cannot open the file ") + AFileName + QStringLiteral(": ") + file.errorString());
    if (file.size() > AMaxBytes)
        throw EErrorMessage(QStringLiteral("The file ") + AFileName + QStringLiteral(" has %1 bytes, more than the limit of %2 bytes for a LOB")
                                .arg(file.size())
                                .arg(AMaxBytes));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EErrorMessage(QStringLiteral("Cannot read the file ") + AFileName + QStringLiteral(": ") + file.errorString());
    ensureEditing(*AField.DataSet());
    if (IsTextLobField(AField)) {
        const auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            throw EErrorMessage(QStringLiteral("The file ") + AFileName + QStringLiteral(" holds no valid text"));
        if (!text.isEmpty() && text.front() == QChar(0xFEFF))
            text.remove(0, 1);
        if (text.isNull())
            text = QStringLiteral(""); // an empty file gives an empty CLOB, not NULL
        AField.SetValue(text);
    } else {
        AField.SetValue(bytes);
    }
}

void SaveLobToFile(const oda::TOraField &AField, const QString &AFileName)
{
    const QByteArray bytes = IsTextLobField(AField) ? AField.AsString().toUtf8() : AField.AsBytes();
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EErrorMessage(QStringLiteral("Cannot write the file ") + AFileName + QStringLiteral(": ") + file.errorString());
}

void SetFieldNull(oda::TOraField &AField)
{
    ensureEditing(*AField.DataSet());
    AField.Clear();
}

void MakeLobParamsInOut(oda::StatementKind AKind, std::vector<oda::BindParam> &AParams)
{
    if (AKind != oda::StatementKind::Insert && AKind != oda::StatementKind::Update)
        return;
    for (oda::BindParam &p : AParams)
        // A prefix test: a column such as GOLD_DOC holds a new value too.
        if ((p.type == oda::ParamType::Blob || p.type == oda::ParamType::Clob) &&
            !p.name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive))
            p.direction = oda::ParamDirection::InOut;
}
