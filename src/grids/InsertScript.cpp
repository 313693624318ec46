#include "grids/InsertScript.h"

#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraFields.h"
#include "shell/base/OracleNames.h"
#include "shell/base/UtilsBasics.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString hexUpper(const QByteArray &ABytes)
{
    return QString::fromLatin1(ABytes.toHex().toUpper());
}

bool isSdoGeometry(const oda::TOraField &f)
{
    return f.DataType() == oda::TFieldType::Object
        && f.TypeName().compare(QLatin1String("MDSYS.SDO_GEOMETRY"), Qt::CaseInsensitive) == 0;
}

bool isScriptedLob(const oda::TOraField &f)
{
    return f.DataType() == oda::TFieldType::OraBlob || f.DataType() == oda::TFieldType::OraClob;
}

bool isPseudoColumn(const QString &AName)
{
    return AName.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0
        || AName.compare(QLatin1String("ORA_ROWSCN"), Qt::CaseInsensitive) == 0;
}

QString lobTypeName(const oda::TOraField &f)
{
    if (f.DataType() == oda::TFieldType::OraBlob)
        return QStringLiteral("blob");
    // An NCLOB column returns into an NCLOB variable; a CLOB one would not convert.
    return f.OracleType() == oda::OraType::NClob ? QStringLiteral("nclob") : QStringLiteral("clob");
}

QString fraction9(const QDateTime &dt)
{
    return QStringLiteral("%1").arg(dt.time().msec() * 1000000, 9, 10, QLatin1Char('0'));
}

QString offsetText(const QDateTime &dt)
{
    const int secs = dt.offsetFromUtc();
    const int a = std::abs(secs) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(secs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString InsertScriptStringLiteral(const QString &AText)
{
    QString out;
    out.reserve(AText.size() + 8);
    out += QLatin1Char('\'');
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        if (u == '\'')
            out += QLatin1String("''");
        else if (u == '&')
            out += QLatin1String("'||chr(38)||'");
        else if (u < 0x20 || u == 0x7F)
            out += QLatin1String("'||chr(") + QString::number(u) + QLatin1String(")||'");
        else
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString InsertScriptNumberLiteral(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return AValue.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = AValue.toDouble();
        if (std::isnan(d))
            return QStringLiteral("BINARY_DOUBLE_NAN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("BINARY_DOUBLE_INFINITY") : QStringLiteral("-BINARY_DOUBLE_INFINITY");
        // The shortest text that reads back as the same double, never in the locale's form.
        return QString::number(d, 'g', QLocale::FloatingPointShortest).toUpper();
    }
    default: {
        // Wide numbers travel as text already in the server's plain form.
        QString s = AValue.toString().trimmed();
        s.remove(QLatin1Char(' '));
        return s;
    }
    }
}

QString InsertScriptValueLiteral(const oda::TOraField &AField, const QVariant &AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return QStringLiteral("NULL");
    const oda::TFieldType t = AField.DataType();
    const oda::OraType ot = AField.OracleType();
    if (AValue.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = AValue.toDateTime();
        const QString base = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (ot == oda::OraType::TimestampTZ)
            return QStringLiteral("TO_TIMESTAMP_TZ('") + base + QLatin1Char('.') + fraction9(dt) + QLatin1Char(' ')
                + offsetText(dt) + QStringLiteral("', 'YYYY-MM-DD HH24:MI:SS.FF9 TZH:TZM')");
        if (t == oda::TFieldType::Timestamp || ot == oda::OraType::Timestamp || ot == oda::OraType::TimestampLTZ)
            return QStringLiteral("TO_TIMESTAMP('") + base + QLatin1Char('.') + fraction9(dt)
                + QStringLiteral("', 'YYYY-MM-DD HH24:MI:SS.FF9')");
        return QStringLiteral("TO_DATE('") + base + QStringLiteral("', 'YYYY-MM-DD HH24:MI:SS')");
    }
    switch (t) {
    case oda::TFieldType::Integer:
    case oda::TFieldType::LargeInt:
    case oda::TFieldType::Float:
    case oda::TFieldType::Number:
        return InsertScriptNumberLiteral(AValue);
    case oda::TFieldType::VarBytes:
        return QStringLiteral("HEXTORAW('") + hexUpper(AValue.toByteArray()) + QStringLiteral("')");
    case oda::TFieldType::Blob: {
        const QByteArray b = AValue.toByteArray();
        if (b.size() > 2000)
            return QStringLiteral("NULL /* value too long for scripting */");
        return QStringLiteral("HEXTORAW('") + hexUpper(b) + QStringLiteral("')");
    }
    case oda::TFieldType::Interval:
        if (ot == oda::OraType::IntervalYM)
            return QStringLiteral("TO_YMINTERVAL(") + InsertScriptStringLiteral(AValue.toString()) + QLatin1Char(')');
        return QStringLiteral("TO_DSINTERVAL(") + InsertScriptStringLiteral(AValue.toString()) + QLatin1Char(')');
    default:
        break;
    }
    if (AValue.typeId() == QMetaType::QByteArray)
        return QStringLiteral("HEXTORAW('") + hexUpper(AValue.toByteArray()) + QStringLiteral("')");
    if (AValue.typeId() == QMetaType::Double || AValue.typeId() == QMetaType::LongLong)
        return InsertScriptNumberLiteral(AValue);
    return InsertScriptStringLiteral(AValue.toString());
}

QStringList InsertScriptBlobPieces(const QString &AVariable, const QByteArray &ABytes)
{
    QStringList out;
    for (qsizetype at = 0; at < ABytes.size(); at += 50) {
        const QByteArray piece = ABytes.mid(at, 50);
        out << QStringLiteral("  dbms_lob.writeappend( ") + AVariable + QStringLiteral(", ")
                + QString::number(piece.size()) + QStringLiteral(", '") + hexUpper(piece) + QStringLiteral("');");
    }
    return out;
}

QStringList InsertScriptClobPieces(const QString &AVariable, const QString &AText)
{
    // The amount counts characters as the server counts them in a CLOB (UTF-16 units); the
    // bytes are UTF-8 so that any character reads back in a Unicode database.
    QStringList out;
    qsizetype at = 0;
    while (at < AText.size()) {
        qsizetype len = std::min<qsizetype>(50, AText.size() - at);
        if (at + len < AText.size() && AText.at(at + len - 1).isHighSurrogate())
            --len;
        const QString piece = AText.mid(at, len);
        out << QStringLiteral("  dbms_lob.writeappend( ") + AVariable + QStringLiteral(", ") + QString::number(len)
                + QStringLiteral(", utl_raw.cast_to_varchar2('") + hexUpper(piece.toUtf8()) + QStringLiteral("'));");
        at += len;
    }
    return out;
}

// ---- the script ------------------------------------------------------------------------------

static QString refLine(const TInsertScriptTable &ATable, const TInsertScriptRef &ARef, const QString &AVerb,
                       bool &AOwnKey)
{
    AOwnKey = ARef.Owner == ATable.Owner && ARef.Table == ATable.Table;
    // The table's own key is disabled on the table the INSERTs go into; other tables are named
    // relative to the exported table's schema, so that the script moves with it.
    const QString prefix = AOwnKey || ARef.Owner == ATable.Owner || !ATable.SchemaPrefix
        ? QString()
        : ATable.SchemaPrefix(ARef.Owner);
    const QString text = QStringLiteral("ALTER TABLE ") + prefix + QuoteIdentifier(ARef.Table) + QLatin1Char(' ')
        + AVerb + QStringLiteral(" CONSTRAINT ") + QuoteIdentifier(ARef.Constraint) + QLatin1Char(';');
    return AOwnKey ? text : QStringLiteral("-- ") + text;
}

QStringList TInsertScriptWriter::Head(const TInsertScriptTable &ATable)
{
    QStringList out;
    QString nls = ATable.NlsLines.join(kCrLf);
    while (!nls.isEmpty() && (nls.back().isSpace()))
        nls.chop(1);
    out << nls;
    if (ATable.Ora816)
        out << QStringLiteral("ALTER SESSION SET CURSOR_SHARING=FORCE;");
    out << QString();
    out << QStringLiteral("-- ALTER TABLE ") + QuoteIdentifier(ATable.Table) + QStringLiteral(" DISABLE ALL TRIGGERS;");
    for (const TInsertScriptRef &r : ATable.Refs) {
        bool own = false;
        out << refLine(ATable, r, QStringLiteral("DISABLE"), own);
    }
    return out;
}

QStringList TInsertScriptWriter::Tail(const TInsertScriptTable &ATable)
{
    QStringList out;
    out << QStringLiteral("COMMIT;");
    out << QStringLiteral("-- ALTER TABLE ") + QuoteIdentifier(ATable.Table) + QStringLiteral(" ENABLE ALL TRIGGERS;");
    for (const TInsertScriptRef &r : ATable.Refs) {
        bool own = false;
        out << refLine(ATable, r, QStringLiteral("ENABLE"), own);
    }
    return out;
}

void TInsertScriptWriter::Row(const TInsertScriptTable &ATable, const std::vector<TInsertScriptColumn> &AColumns,
                              const LineSink &ASink)
{
    struct Lob
    {
        QString var;
        QVariant value;
        bool blob;
    };
    std::vector<Lob> lobs;
    bool block = false;
    auto open = [&] {
        if (!block)
            ASink(QStringLiteral("declare"));
        block = true;
    };
    for (const TInsertScriptColumn &c : AColumns) {
        const oda::TOraField &f = *c.Field;
        if (isSdoGeometry(f)) {
            open();
            ASink(QStringLiteral("  geom$$") + QString::number(f.Index()) + QStringLiteral(" MDSYS.SDO_GEOMETRY;"));
            continue;
        }
        if (!c.Insertable || isPseudoColumn(f.FieldName()) || !isScriptedLob(f) || f.IsNull())
            continue;
        open();
        const QString var = QStringLiteral("bl_") + QString::number(c.Index);
        ASink(QStringLiteral("  ") + var + QLatin1Char(' ') + lobTypeName(f) + QLatin1Char(';'));
        lobs.push_back({var, f.Value(), f.DataType() == oda::TFieldType::OraBlob});
    }
    if (block)
        ASink(QStringLiteral("begin"));

    QString cols, values, retCols, retVars;
    int lobAt = 0;
    for (const TInsertScriptColumn &c : AColumns) {
        const oda::TOraField &f = *c.Field;
        const bool sdo = isSdoGeometry(f);
        if ((!c.Insertable && !(sdo && ATable.IsTable)) || isPseudoColumn(f.FieldName()))
            continue;
        QString value;
        if (sdo) {
            value = QStringLiteral("geom$$") + QString::number(f.Index());
        } else if (isScriptedLob(f)) {
            if (f.IsNull()) {
                value = QStringLiteral("NULL");
            } else {
                const Lob &l = lobs[size_t(lobAt++)];
                value = l.blob ? QStringLiteral("empty_blob()") : QStringLiteral("empty_clob()");
                retCols += (retCols.isEmpty() ? QStringLiteral(" RETURNING ") : QStringLiteral(", "))
                    + QuoteIdentifier(f.FieldName());
                retVars += (retVars.isEmpty() ? QStringLiteral(" INTO ") : QStringLiteral(", ")) + l.var;
            }
        } else {
            value = InsertScriptValueLiteral(f, f.Value());
        }
        if (cols.isEmpty()) {
            cols = (block ? QStringLiteral("  ") : QString()) + QStringLiteral("INSERT INTO ")
                + QuoteIdentifier(ATable.Table) + QStringLiteral("( ") + QuoteIdentifier(f.FieldName());
            values = QStringLiteral(") VALUES( ") + value;
        } else {
            cols += QStringLiteral(", ") + QuoteIdentifier(f.FieldName());
            values += QStringLiteral(", ") + value;
        }
    }
    if (cols.isEmpty())
        throw EErrorMessage(QStringLiteral("Script could not be created because no insertable columns found."));
    ASink(cols + values + QLatin1Char(')') + retCols + retVars + QLatin1Char(';'));

    for (const Lob &l : lobs) {
        ASink(QStringLiteral("  dbms_lob.open( ") + l.var + QStringLiteral(", dbms_lob.lob_readwrite);"));
        const QStringList pieces = l.blob ? InsertScriptBlobPieces(l.var, l.value.toByteArray())
                                          : InsertScriptClobPieces(l.var, l.value.toString());
        for (const QString &p : pieces)
            ASink(p);
        ASink(QStringLiteral("  dbms_lob.close( ") + l.var + QStringLiteral(");"));
    }
    if (block) {
        ASink(QStringLiteral("end;"));
        ASink(QStringLiteral("/"));
        ASink(QString());
    }
}

void TInsertScriptWriter::Write(const TInsertScriptTable &ATable, oda::TOraDataSet &ADataSet,
                                const std::vector<TInsertScriptColumn> &AColumns, const LineSink &ASink,
                                const Progress &AProgress)
{
    for (const QString &l : Head(ATable))
        ASink(l);
    int rows = 0;
    ADataSet.First();
    while (!ADataSet.Eof()) {
        Row(ATable, AColumns, ASink);
        ++rows;
        if (AProgress && !AProgress(rows))
            throw EInsertScriptCancelled();
        ADataSet.Next();
    }
    for (const QString &l : Tail(ATable))
        ASink(l);
}

// ---- encodings and the file ------------------------------------------------------------------

TTextEncoding InsertScriptEncoding(int AIndex)
{
    switch (AIndex) {
    case 1: return TTextEncoding::ASCII;
    case 2: return TTextEncoding::Unicode;
    case 3: return TTextEncoding::BigEndianUnicode;
    case 4: return TTextEncoding::UTF8;
    case 5: return TTextEncoding::UTF7;
    default: return TTextEncoding::ANSI;
    }
}

QStringList InsertScriptEncodingNames()
{
    return {QStringLiteral("Default"), QStringLiteral("ASCII"), QStringLiteral("Unicode"),
            QStringLiteral("Big Endian Unicode"), QStringLiteral("UTF-8"), QStringLiteral("UTF-7")};
}

namespace {

QString encodingName(TTextEncoding e)
{
    switch (e) {
    case TTextEncoding::ASCII: return QStringLiteral("ASCII");
    case TTextEncoding::ANSI: return QStringLiteral("Default");
    default: return QString();
    }
}

// The first character of the line the single-byte encoding cannot hold, or -1.
qsizetype firstUnencodable(const QString &ALine, TTextEncoding AEncoding, char32_t &ACode)
{
    if (AEncoding != TTextEncoding::ASCII && AEncoding != TTextEncoding::ANSI)
        return -1;
    for (qsizetype i = 0; i < ALine.size(); ++i) {
        const char16_t u = ALine.at(i).unicode();
        if (u < 0x80)
            continue;
        char32_t code = u;
        if (QChar::isHighSurrogate(u) && i + 1 < ALine.size() && ALine.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(u, ALine.at(i + 1).unicode());
        if (AEncoding == TTextEncoding::ASCII || code > 0xFFFF) {
            ACode = code;
            return i;
        }
        const QByteArray b = TEncodedFileStream::Encode(QString(QChar(u)), AEncoding);
        if (b.size() != 1 || b.at(0) == '?') {
            ACode = code;
            return i;
        }
    }
    return -1;
}

} // namespace

struct TInsertScriptFile::Impl
{
    QSaveFile file;
    TTextEncoding encoding;
    QByteArray buffer;
    qint64 line = 0;
    explicit Impl(const QString &name, TTextEncoding e) : file(name), encoding(e) {}
    void flush()
    {
        if (buffer.isEmpty())
            return;
        if (file.write(buffer) != buffer.size())
            throw EErrorMessage(QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
        buffer.clear();
    }
};

TInsertScriptFile::TInsertScriptFile(const QString &AFileName, TTextEncoding AEncoding)
    : d(std::make_unique<Impl>(AFileName, AEncoding))
{
    if (!d->file.open(QIODevice::WriteOnly))
        throw EErrorMessage(QStringLiteral("Cannot create %1: %2").arg(AFileName, d->file.errorString()));
    d->buffer = TEncodedFileStream::Preamble(AEncoding);
}

TInsertScriptFile::~TInsertScriptFile()
{
    // Not committed: the named file stays as it was.
    if (d->file.isOpen())
        d->file.cancelWriting();
}

void TInsertScriptFile::WriteLine(const QString &ALine)
{
    ++d->line;
    char32_t code = 0;
    if (firstUnencodable(ALine, d->encoding, code) >= 0)
        throw EErrorMessage(QStringLiteral("The script cannot be saved in the encoding \"%1\": line %2 holds the "
                                           "character U+%3. Choose a Unicode encoding.")
                                .arg(encodingName(d->encoding))
                                .arg(d->line)
                                .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    d->buffer += TEncodedFileStream::Encode(ALine + kCrLf, d->encoding);
    if (d->buffer.size() > (1 << 20))
        d->flush();
}

void TInsertScriptFile::Commit()
{
    d->flush();
    if (!d->file.commit())
        throw EErrorMessage(QStringLiteral("Cannot write %1: %2").arg(d->file.fileName(), d->file.errorString()));
}

// ---- the frame's command ---------------------------------------------------------------------

#include "connect/UtilsOracle.h"
#include "grids/FrameDbSmartGrid.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "shell/Main.h"
#include "shell/base/ShellServices.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>

namespace {

const QString kForm = QStringLiteral("fraDbSmartGrid");
const QString kValue = QStringLiteral("Insert Script");

std::vector<TInsertScriptRef> ReferencingKeys(const QString &AOwner, const QString &ATable)
{
    oda::TOraQuery q;
    q.SetSession(CurrentOraSession());
    q.SetReadOnly(true);
    q.SetSQL({QStringLiteral("select c.OWNER, C.TABLE_NAME, c.CONSTRAINT_NAME"),
              QStringLiteral("from all_constraints c, all_constraints r"), QStringLiteral("where c.CONSTRAINT_TYPE = 'R'"),
              QStringLiteral("AND r.OWNER = c.R_OWNER"), QStringLiteral("AND r.CONSTRAINT_NAME = c.R_CONSTRAINT_NAME"),
              QStringLiteral("and r.CONSTRAINT_TYPE IN ('P', 'U')"), QStringLiteral("AND r.OWNER = :OWNER"),
              QStringLiteral("AND r.TABLE_NAME = :TABLE_NAME"), QStringLiteral("ORDER BY 1, 2")});
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(ATable);
    q.Open();
    std::vector<TInsertScriptRef> out;
    for (; !q.Eof(); q.Next())
        out.push_back({q.Fields(0)->AsString(), q.Fields(1)->AsString(), q.Fields(2)->AsString()});
    return out;
}

struct TWaitCursor
{
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// The save dialog with its encoding list; false for Cancel.
bool AskScriptFile(QWidget *AOwner, const QString &ATable, QString &AFileName, int &AEncoding)
{
    QFileDialog dlg(AOwner);
    dlg.setObjectName(QStringLiteral("dlgSaveInsertScript"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(QStringLiteral("SQL"));
    dlg.setNameFilters({QStringLiteral("SQL files (*.sql *.SQL)"), QStringLiteral("All files (*)")});
    dlg.setDirectory(ReadStringParFromReg(kForm, QStringLiteral("Directories"), kValue, GetTempPathWithDelimiter()));
    QString name = ATable + QStringLiteral(".sql");
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    dlg.selectFile(name);
    auto *cmb = new QComboBox(&dlg);
    cmb->setObjectName(QStringLiteral("cmbEncoding"));
    cmb->addItems(InsertScriptEncodingNames());
    int index = ReadIntegerParFromReg(kForm, QStringLiteral("Encoding"), kValue, 0);
    cmb->setCurrentIndex(index >= 0 && index < cmb->count() ? index : 0);
    if (auto *grid = qobject_cast<QGridLayout *>(dlg.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QStringLiteral("Encoding:"), &dlg), row, 0);
        grid->addWidget(cmb, row, 1);
    }
    if (ExecDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    AFileName = dlg.selectedFiles().first();
    AEncoding = cmb->currentIndex();
    return true;
}

} // namespace

void CreateInsertScript(TfraDbSmartGrid &AFrame, int ATag)
{
    oda::TSmartQuery &ds = *AFrame.Contents;
    if (!ds.Active())
        return;
    const bool toFile = ATag == 0;
    QString fileName;
    int encodingIndex = 0;
    if (toFile && !AskScriptFile(&AFrame, AFrame.TableName(), fileName, encodingIndex))
        return;

    TInsertScriptTable table;
    table.Owner = AFrame.TableOwner();
    table.Table = AFrame.TableName();
    table.IsTable = AFrame.IsTable();
    AddNlsSettingsForDataSet(ds, table.NlsLines);
    table.Ora816 = IsOra816();
    // The keys that reference the table the rows come from, by the names as the dictionary has them.
    table.Refs = ReferencingKeys(table.Owner, table.Table);
    table.SchemaPrefix = [](const QString &AOwner) { return QuoteIdentifier(AOwner) + QLatin1Char('.'); };

    const QStringList fixed = AFrame.ReadOnlyFieldNames();
    std::vector<TInsertScriptColumn> columns;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        oda::TOraField *f = ds.Fields(i);
        if (!f->Visible())
            continue;
        // RAW columns are read-only in the grid only because their cells show hex text.
        const bool rawEditable = f->DataType() == oda::TFieldType::VarBytes && !ds.ReadOnly()
            && !fixed.contains(f->FieldName(), Qt::CaseInsensitive);
        columns.push_back({f, i, !f->ReadOnly() || rawEditable});
    }

    std::unique_ptr<TInsertScriptFile> file;
    QStringList clip;
    if (toFile)
        file = std::make_unique<TInsertScriptFile>(fileName, InsertScriptEncoding(encodingIndex));
    const TInsertScriptWriter::LineSink sink = toFile ? TInsertScriptWriter::LineSink(
                                                            [&file](const QString &l) { file->WriteLine(l); })
                                                      : TInsertScriptWriter::LineSink([&clip](const QString &l) { clip << l; });

    {
        TWaitCursor wait;
        ds.DisableControls();
        struct Enable
        {
            oda::TOraDataSet &d;
            ~Enable() { d.EnableControls(); }
        } enable{ds};
        QProgressDialog progress(QStringLiteral("Creating the INSERT script ..."), QStringLiteral("Cancel"), 0,
                                 ds.FetchedAll() ? ds.RecordCount() : 0, &AFrame);
        progress.setObjectName(QStringLiteral("dlgInsertScriptProgress"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(700);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.setValue(0);
        try {
            TInsertScriptWriter::Write(table, ds, columns, sink, [&progress, &ds](int rows) {
                if (rows % 256 == 0) {
                    if (progress.maximum() != 0 || ds.FetchedAll())
                        progress.setMaximum(std::max(ds.RecordCount(), rows));
                    progress.setValue(rows);
                }
                return !progress.wasCanceled();
            });
        } catch (const EInsertScriptCancelled &) {
            Abort();
        }
        if (file)
            file->Commit();
    }

    if (toFile) {
        WriteIntegerParToReg(kForm, QStringLiteral("Encoding"), kValue, encodingIndex);
        WriteStringParToReg(kForm, QStringLiteral("Directories"), kValue,
                            QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()) + QDir::separator());
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                        QStringLiteral("The insert script has been created successfully.\r\n"
                                       "Do you want to view the SQL script now?"),
                        QMessageBox::Yes | QMessageBox::No, &AFrame);
        box.setTextFormat(Qt::PlainText);
        const int answer = ExecDialog(box);
        if (answer == QMessageBox::Yes)
            OpenInDefaultEditor(fileName);
    } else {
        const QString text = clip.join(kCrLf);
        QGuiApplication::clipboard()->setText(text);
        if (frmMain)
            frmMain->ShowTrayMessage(QStringLiteral("Script been copied to clipboard"), text, 5);
    }
}
