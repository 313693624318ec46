#include "editor/MemoEdit.h"

#include "editor/Editor.h"
#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraFields.h"
#include "shell/base/Utils.h"

#include <QPointer>
#include <QStringDecoder>
#include <QVBoxLayout>

TdlgMemoEdit *dlgMemoEdit = nullptr;

void CreateMemoEditDialog()
{
    if (!dlgMemoEdit)
        dlgMemoEdit = new TdlgMemoEdit();
}

void FreeMemoEditDialog()
{
    delete std::exchange(dlgMemoEdit, nullptr);
}

TdlgMemoEdit::TdlgMemoEdit(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgMemoEdit"));
    setWindowTitle(QStringLiteral("Text Editor"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    resize(810, 509 + 34);
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    // A statement run from here would re-open the result whose field this dialog edits.
    fraEditor = new TfraEditor(ClientArea(), TEditorRole::TextOnly);
    fraEditor->setObjectName(QStringLiteral("fraEditor"));
    QFont f = fraEditor->SyntaxMemo->font();
    f.setPixelSize(14);
    fraEditor->SyntaxMemo->setFont(f);
    lay->addWidget(fraEditor);
}

QString TdlgMemoEdit::SyntaxForText(const QString &AText, bool AEnforceXmlSyntax)
{
    if (AEnforceXmlSyntax)
        return QStringLiteral("XML");
    if (AText.isEmpty())
        return QStringLiteral("TXT");
    return AText.startsWith(QLatin1String("<?xml ")) ? QStringLiteral("XML") : QStringLiteral("TXT");
}

void TdlgMemoEdit::ShowToBlobField(oda::TOraField *AField, bool AEnforceXmlSyntax)
{
    ShowToField(AField, false, AEnforceXmlSyntax);
}

void TdlgMemoEdit::ShowToXMLField(oda::TOraField *AField)
{
    ShowToField(AField, true, true);
}

void TdlgMemoEdit::ShowToField(oda::TOraField *AField, bool AXmlField, bool AEnforceXmlSyntax)
{
    // The field is used only before the dialog opens; afterwards it is found again by name on a
    // data set that is still there and was not re-opened meanwhile (which frees its fields).
    const QPointer<oda::TOraDataSet> ds = AField->DataSet();
    const QString fieldName = AField->FieldName();
    const bool canModify = ds->CanModify();
    bool startedEdit = false;
    // The edit this dialog started goes again on every way out but a written change.
    auto cancelOwnEdit = [&] {
        if (startedEdit && ds && ds->State() == oda::TDataSetState::Edit)
            ds->Cancel();
        startedEdit = false;
    };
    if (canModify && ds->State() != oda::TDataSetState::Edit && ds->State() != oda::TDataSetState::Insert) {
        ds->Edit();
        startedEdit = true;
    }
    QString original;
    bool binary = false;
    bool readOnly = false;
    try {
        if (AXmlField) {
            if (AField->DataType() != oda::TFieldType::Xml)
                throw EErrorMessage(QStringLiteral("Field ") + fieldName + QStringLiteral(" is not a XML field"));
        } else if (!AField->IsBlobClass()) {
            throw EErrorMessage(QStringLiteral("Field ") + fieldName + QStringLiteral(" is not a blob field"));
        }
        binary =
            AField->DataType() == oda::TFieldType::OraBlob || AField->DataType() == oda::TFieldType::Blob;
        bool textual = true;
        if (binary) {
            // Bytes that are no text cannot come back through the editor unchanged.
            const QByteArray bytes = AField->AsBytes();
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            original = utf8(bytes);
            textual = !utf8.hasError() && !bytes.contains('\0');
            if (!textual)
                original = QStringLiteral("(binary data of %1 bytes, not shown as text)").arg(bytes.size());
        } else {
            original = AField->AsString();
        }
        readOnly = AField->ReadOnly() || !canModify || !textual;
        fraEditor->SetReadOnly(false);
        fraEditor->SetText(original, QString(), SyntaxForText(original, AEnforceXmlSyntax));
        fraEditor->SetModified(false);
        fraEditor->SetReadOnly(readOnly);
    } catch (...) {
        cancelOwnEdit();
        throw;
    }
    AField = nullptr;

    bool reopened = false;
    QObject watch;
    for (auto signal : {&oda::TOraDataSet::BeforeClose, &oda::TOraDataSet::BeforeOpen})
        connect(ds.data(), signal, &watch, [&reopened] { reopened = true; });
    const bool ok = ExecDialog(*this) == mrOk;
    if (!ok) {
        if (!reopened)
            cancelOwnEdit();
        Abort();
    }
    const QString text = fraEditor->Text();
    if (readOnly || text == original) {
        if (!reopened)
            cancelOwnEdit();
        return;
    }
    oda::TOraField *field = ds && !reopened ? ds->FindField(fieldName) : nullptr;
    if (!field)
        throw EErrorMessage(QStringLiteral("The result was closed or re-opened while the Text Editor was open; "
                                           "the text was not written to field ") +
                            fieldName + u'.');
    try {
        if (binary)
            field->SetAsBytes(text.toUtf8());
        else
            field->SetValue(text.isEmpty() ? QVariant() : QVariant(text));
    } catch (...) {
        cancelOwnEdit();
        throw;
    }
}
