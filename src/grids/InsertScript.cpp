#include "grids/InsertScript.h"
#include "grids/GridFrame.h"

#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraTimeStamp.h"
#include "shell/base/OracleNames.h"
#include "shell/base/UtilsBasics.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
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

void appendDigits(QString &out, int value, int width)
{
    char buf[16];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(QLatin1StringView(buf, width));
}

// "YYYY-MM-DD HH24:MI:SS" (and ".FF9"): built by hand, a formatted QDateTime costs a locale look-up.
void appendDateText(QString &out, const QDateTime &dt, bool fraction)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 0) // read back through the signed year mask
        out += QLatin1Char('-');
    appendDigits(out, std::abs(d.year()), 4);
    out += QLatin1Char('-');
    appendDigits(out, d.month(), 2);
    out += QLatin1Char('-');
    appendDigits(out, d.day(), 2);
    out += QLatin1Char(' ');
    appendDigits(out, t.hour(), 2);
    out += QLatin1Char(':');
    appendDigits(out, t.minute(), 2);
    out += QLatin1Char(':');
    appendDigits(out, t.second(), 2);
    if (fraction) {
        out += QLatin1Char('.');
        appendDigits(out, t.msec(), 3);
        out += QLatin1String("000000");
    }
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

static void appendStringLiteral(QString &out, const QString &AText)
{
    out += QLatin1Char('\'');
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        if (u == '\'')
            out += QLatin1String("''");
        else if (u == '&')
            out += QLatin1String("'||chr(38)||'");
        else if (u < 0x20 || u == 0x7F) {
            out += QLatin1String("'||chr(");
            out += QString::number(u);
            out += QLatin1String(")||'");
        } else
            out += c;
    }
    out += QLatin1Char('\'');
}

QString InsertScriptStringLiteral(const QString &AText)
{
    QString out;
    out.reserve(AText.size() + 8);
    appendStringLiteral(out, AText);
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

static void appendValueLiteral(QString &out, const oda::TOraField &AField, const QVariant &AValue)
{
    if (AValue.isNull() || !AValue.isValid()) {
        out += QLatin1String("NULL");
        return;
    }
    const oda::TFieldType t = AField.DataType();
    const oda::OraType ot = AField.OracleType();
    const int type = AValue.typeId();
    if (oda::IsTimeStamp(AValue)) {
        // Every fractional digit, and the zone of a WITH TIME ZONE value.
        out += oda::TimeStampOf(AValue).OracleLiteral(ot == oda::OraType::TimestampTZ);
        return;
    }
    if (type == QMetaType::QDateTime) {
        const QDateTime dt = AValue.toDateTime();
        if (ot == oda::OraType::TimestampTZ) {
            out += QLatin1String("TO_TIMESTAMP_TZ('");
            appendDateText(out, dt, true);
            out += QLatin1Char(' ');
            out += offsetText(dt);
            out += QLatin1String("', 'YYYY-MM-DD HH24:MI:SS.FF9 TZH:TZM')");
        } else if (t == oda::TFieldType::Timestamp || ot == oda::OraType::Timestamp || ot == oda::OraType::TimestampLTZ) {
            out += QLatin1String("TO_TIMESTAMP('");
            appendDateText(out, dt, true);
            out += QLatin1String("', 'YYYY-MM-DD HH24:MI:SS.FF9')");
        } else {
            out += QLatin1String("TO_DATE('");
            appendDateText(out, dt, false);
            out += dt.date().year() < 0 ? QLatin1String("', 'SYYYY-MM-DD HH24:MI:SS')") : QLatin1String("', 'YYYY-MM-DD HH24:MI:SS')");
        }
        return;
    }
    switch (t) {
    case oda::TFieldType::Integer:
    case oda::TFieldType::LargeInt:
    case oda::TFieldType::Float:
    case oda::TFieldType::Number:
        out += InsertScriptNumberLiteral(AValue);
        return;
    case oda::TFieldType::VarBytes:
        out += QLatin1String("HEXTORAW('") + hexUpper(AValue.toByteArray()) + QLatin1String("')");
        return;
    case oda::TFieldType::Blob: {
        const QByteArray b = AValue.toByteArray();
        if (b.size() > 2000)
            out += QLatin1String("NULL /* value too long for scripting */");
        else
            out += QLatin1String("HEXTORAW('") + hexUpper(b) + QLatin1String("')");
        return;
    }
    case oda::TFieldType::Interval:
        out += ot == oda::OraType::IntervalYM ? QLatin1String("TO_YMINTERVAL(") : QLatin1String("TO_DSINTERVAL(");
        appendStringLiteral(out, AValue.toString());
        out += QLatin1Char(')');
        return;
    default:
        break;
    }
    if (type == QMetaType::QByteArray)
        out += QLatin1String("HEXTORAW('") + hexUpper(AValue.toByteArray()) + QLatin1String("')");
    else if (type == QMetaType::Double || type == QMetaType::LongLong)
        out += InsertScriptNumberLiteral(AValue);
    else if (type == QMetaType::QString)
        appendStringLiteral(out, *static_cast<const QString *>(AValue.constData()));
    else
        appendStringLiteral(out, AValue.toString());
}

QString InsertScriptValueLiteral(const oda::TOraField &AField, const QVariant &AValue)
{
    QString out;
    appendValueLiteral(out, AField, AValue);
    return out;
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

namespace {

// What a row's statement is made of, worked out once per export.
struct TRowPlan
{
    struct Col
    {
        const oda::TOraField *field;
        QString var;      // bl_<i> for LOBs
        QString geom;     // geom$$<index> for SDO_GEOMETRY
        bool lob = false, blob = false, sdo = false, inserted = false, declaredLob = false;
        QString lobType;
        QString quoted;
    };
    std::vector<Col> cols;
    QString head;         // "INSERT INTO T( A, B" up to the value list
    bool any = false;

    TRowPlan(const TInsertScriptTable &ATable, const std::vector<TInsertScriptColumn> &AColumns)
    {
        for (const TInsertScriptColumn &c : AColumns) {
            const oda::TOraField &f = *c.Field;
            Col x{&f};
            x.sdo = isSdoGeometry(f);
            const bool pseudo = isPseudoColumn(f.FieldName());
            x.lob = isScriptedLob(f);
            x.blob = f.DataType() == oda::TFieldType::OraBlob;
            x.declaredLob = x.lob && c.Insertable && !pseudo;
            x.inserted = (c.Insertable || (x.sdo && ATable.IsTable)) && !pseudo;
            x.var = QStringLiteral("bl_") + QString::number(c.Index);
            x.geom = QStringLiteral("geom$$") + QString::number(f.Index());
            x.lobType = lobTypeName(f);
            x.quoted = QuoteIdentifier(f.FieldName());
            if (x.inserted) {
                head += any ? QStringLiteral(", ") + x.quoted
                            : QStringLiteral("INSERT INTO ") + QuoteIdentifier(ATable.Table) + QStringLiteral("( ") + x.quoted;
                any = true;
            }
            cols.push_back(std::move(x));
        }
    }

    void row(const TInsertScriptWriter::LineSink &ASink) const
    {
        struct Lob
        {
            const Col *col;
            QVariant value;
        };
        std::vector<Lob> lobs;
        bool block = false;
        auto open = [&] {
            if (!block)
                ASink(QStringLiteral("declare"));
            block = true;
        };
        for (const Col &c : cols) {
            if (c.sdo) {
                open();
                ASink(QStringLiteral("  ") + c.geom + QStringLiteral(" MDSYS.SDO_GEOMETRY;"));
                continue;
            }
            if (!c.declaredLob || c.field->IsNull())
                continue;
            open();
            ASink(QStringLiteral("  ") + c.var + QLatin1Char(' ') + c.lobType + QLatin1Char(';'));
            lobs.push_back({&c, c.field->Value()});
        }
        if (block)
            ASink(QStringLiteral("begin"));
        if (!any)
            throw EErrorMessage(QStringLiteral("Script could not be created because no insertable columns found."));

        QString line;
        line.reserve(head.size() + 256);
        if (block)
            line += QLatin1String("  ");
        line += head;
        line += QLatin1String(") VALUES( ");
        QString retCols, retVars;
        size_t lobAt = 0;
        bool first = true;
        for (const Col &c : cols) {
            if (!c.inserted)
                continue;
            if (!first)
                line += QLatin1String(", ");
            first = false;
            if (c.sdo) {
                line += c.geom;
            } else if (c.lob) {
                if (c.field->IsNull()) {
                    line += QLatin1String("NULL");
                } else {
                    const Lob &l = lobs[lobAt++];
                    line += l.col->blob ? QLatin1String("empty_blob()") : QLatin1String("empty_clob()");
                    retCols += (retCols.isEmpty() ? QStringLiteral(" RETURNING ") : QStringLiteral(", ")) + c.quoted;
                    retVars += (retVars.isEmpty() ? QStringLiteral(" INTO ") : QStringLiteral(", ")) + l.col->var;
                }
            } else {
                appendValueLiteral(line, *c.field, c.field->Value());
            }
        }
        line += QLatin1Char(')');
        line += retCols;
        line += retVars;
        line += QLatin1Char(';');
        ASink(line);

        for (const Lob &l : lobs) {
            const QString &v = l.col->var;
            ASink(QStringLiteral("  dbms_lob.open( ") + v + QStringLiteral(", dbms_lob.lob_readwrite);"));
            const QStringList pieces = l.col->blob ? InsertScriptBlobPieces(v, l.value.toByteArray())
                                                   : InsertScriptClobPieces(v, l.value.toString());
            for (const QString &p : pieces)
                ASink(p);
            ASink(QStringLiteral("  dbms_lob.close( ") + v + QStringLiteral(");"));
        }
        if (block) {
            ASink(QStringLiteral("end;"));
            ASink(QStringLiteral("/"));
            ASink(QString());
        }
    }
};

} // namespace

void TInsertScriptWriter::Row(const TInsertScriptTable &ATable, const std::vector<TInsertScriptColumn> &AColumns,
                              const LineSink &ASink)
{
    TRowPlan(ATable, AColumns).row(ASink);
}

void TInsertScriptWriter::Write(const TInsertScriptTable &ATable, oda::TOraDataSet &ADataSet,
                                const std::vector<TInsertScriptColumn> &AColumns, const LineSink &ASink,
                                const Progress &AProgress)
{
    for (const QString &l : Head(ATable))
        ASink(l);
    const TRowPlan plan(ATable, AColumns);
    int rows = 0;
    ADataSet.First();
    while (!ADataSet.Eof()) {
        plan.row(ASink);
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
    // "Default" is the user's locale encoding (UTF-8 on this platform's desktops), without preamble.
    QStringEncoder locale{QStringConverter::System, QStringConverter::Flag::Stateless};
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
    if (d->encoding == TTextEncoding::ANSI) {
        const QByteArray bytes = d->locale.encode(ALine + kCrLf);
        if (!d->locale.hasError()) {
            d->buffer += bytes;
            if (d->buffer.size() > (1 << 20))
                d->flush();
            return;
        }
        d->locale.resetState();
    }
    if (firstUnencodable(ALine, d->encoding, code) >= 0)
        throw EErrorMessage(QStringLiteral("The script cannot be saved in the encoding \"%1\": line %2 holds the "
                                           "character U+%3. Choose a Unicode encoding.")
                                .arg(encodingName(d->encoding))
                                .arg(d->line)
                                .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    if (d->encoding == TTextEncoding::UTF8) {
        d->buffer += ALine.toUtf8();
        d->buffer += "\r\n";
    } else {
        d->buffer += TEncodedFileStream::Encode(ALine + kCrLf, d->encoding);
    }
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
